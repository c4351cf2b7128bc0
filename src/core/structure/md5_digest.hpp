// MD5 (RFC 1321) through OpenSSL's libcrypto, fed a piece at a time: a digest over a long run
// of the file never needs the run in memory at once.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

struct evp_md_ctx_st;

namespace vesk::structure {

using Md5 = std::array<std::uint8_t, 16>;

class Md5Digest {
  public:
    // Throws std::runtime_error when libcrypto cannot start a digest.
    Md5Digest();
    void update(std::span<const std::uint8_t> bytes);
    // The digest of everything passed to update, in order.
    [[nodiscard]] Md5 finish();

  private:
    struct Free {
        void operator()(evp_md_ctx_st* ctx) const noexcept;
    };
    std::unique_ptr<evp_md_ctx_st, Free> ctx_;
};

}  // namespace vesk::structure
