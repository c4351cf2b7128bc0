/*
 * Feeds both byte strings in order to one OpenSSL context, so the caller needs no joined buffer.
 */
#include "structure/md5_digest.hpp"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace vesk::structure {

Md5 md5_of(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    Md5 out{};
    unsigned int length = 0;
    // OpenSSL returns 1 for success; the chain stops at the first failure, and a null context is
    // caught before it is used.
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), first.data(), first.size()) != 1 ||
        EVP_DigestUpdate(ctx.get(), second.data(), second.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), out.data(), &length) != 1 || length != out.size()) {
        throw std::runtime_error("MD5 digest failed");
    }
    return out;
}

}  // namespace vesk::structure
