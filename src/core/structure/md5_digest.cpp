/*
 * Wraps an OpenSSL digest context that the constructor starts, update feeds and finish closes, and
 * turns a failing libcrypto call into an exception.
 */
#include "structure/md5_digest.hpp"

#include <openssl/evp.h>

#include <stdexcept>

namespace vesk::structure {

namespace {

[[noreturn]] void fail() {
    throw std::runtime_error("MD5 digest failed");
}

}  // namespace

void Md5Digest::Free::operator()(evp_md_ctx_st* ctx) const noexcept {
    EVP_MD_CTX_free(ctx);
}

Md5Digest::Md5Digest() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_md5(), nullptr) != 1) {
        fail();
    }
}

void Md5Digest::update(std::span<const std::uint8_t> bytes) {
    if (EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size()) != 1) {
        fail();
    }
}

// Finalizing ends the context, which is not started again here, so one object serves one digest
// and update must not follow.
Md5 Md5Digest::finish() {
    Md5 out{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx_.get(), out.data(), &length) != 1 || length != out.size()) {
        fail();
    }
    return out;
}

}  // namespace vesk::structure
