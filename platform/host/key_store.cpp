/*
 * Seals and unseals byte strings with AES-256-GCM under a random key kept in a file that only its
 * owner may access. Sealing creates the key on first use, while unsealing only reads it, since a
 * fresh key could not open older data. The sealed form is a version byte, nonce, ciphertext and
 * tag, and both directions must agree on that layout. The key is loaded anew for each call and
 * wiped when the call ends. Failures return false with the output empty.
 */
#include "platform/host/key_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/engine/file_utils.h"
#include "platform/host/log.h"
#include "platform/host/settings.h"

namespace host {
namespace {

const char *const kTag = "KeyStore";
const char *const kKeyFile = "seal.key";
constexpr size_t kKeyBytes = 32;
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;

// Wipes the key from memory on every way out.
struct Key {
    // Not initialised: the contents count only after ReadKey returned Ok or RAND_bytes succeeded.
    unsigned char bytes[kKeyBytes];
    ~Key() { OPENSSL_cleanse(bytes, sizeof(bytes)); }
};

std::string WithSlash(std::string p) {
    if (!p.empty() && p.back() != '/')
        p += '/';
    return p;
}

// read may deliver fewer bytes than asked for, so it loops until n have arrived. A signal just
// repeats the call, and end of file before n bytes is a failure.
bool ReadAll(int fd, unsigned char *p, size_t n) {
    while (n > 0) {
        ssize_t r = ::read(fd, p, n);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

bool WriteAll(int fd, const unsigned char *p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Only Missing lets LoadKey create a key. A file that exists but is unfit gives Refused and is
// left alone, because replacing it would make everything sealed with it unreadable.
enum class KeyRead { Ok, Missing, Refused };

KeyRead ReadKey(const std::string &path, Key &key) {
    // O_NOFOLLOW makes the open fail if the last path component is a symbolic link, which ends as
    // Refused.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return KeyRead::Missing;
        log(LogLevel::Error, kTag, "cannot open the key file %s", path.c_str());
        return KeyRead::Refused;
    }
    struct stat st;
    KeyRead result = KeyRead::Ok;
    // The checks use the open descriptor and not the path, so they concern the very file that is
    // read. Any group or other permission bit is refused too: mode 640 leaves 040 after the mask,
    // 600 leaves 0.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(kKeyBytes)) {
        log(LogLevel::Error, kTag, "key file %s refused: not a %d-byte file", path.c_str(), static_cast<int>(kKeyBytes));
        result = KeyRead::Refused;
    } else if (st.st_mode & 077) {
        log(LogLevel::Error, kTag, "key file %s refused: mode %o is wider than 600", path.c_str(),
            static_cast<unsigned>(st.st_mode & 0777));
        result = KeyRead::Refused;
    } else if (!ReadAll(fd, key.bytes, kKeyBytes)) {
        log(LogLevel::Error, kTag, "cannot read the key file %s", path.c_str());
        result = KeyRead::Refused;
    }
    ::close(fd);
    return result;
}

bool MakeKey(const std::string &folder, const std::string &path) {
    if (!eng::FileUtils::instance().createDirectory(folder)) {
        log(LogLevel::Error, kTag, "cannot create the key folder %s", folder.c_str());
        return false;
    }
    ::chmod(folder.c_str(), 0700);
    Key key;
    if (RAND_bytes(key.bytes, kKeyBytes) != 1)
        return false;
    // O_EXCL lets just one of several racing creators make the file, and the mode is narrow from
    // the start. The loser gets EEXIST, which counts as success, and LoadKey then reads the
    // winner's key.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST; // made by someone else just now: read theirs
    bool ok = WriteAll(fd, key.bytes, kKeyBytes) && ::fsync(fd) == 0;
    // close stands first so that it runs even when writing failed.
    ok = ::close(fd) == 0 && ok;
    // A partial file must not stay behind: ReadKey would refuse its size on each later call, and
    // no new key would be made.
    if (!ok) {
        ::unlink(path.c_str());
        log(LogLevel::Error, kTag, "cannot write the key file %s", path.c_str());
    }
    return ok;
}

bool LoadKey(const std::string &folder, bool create, Key &key) {
    std::string dir = WithSlash(folder);
    if (dir.empty())
        return false;
    std::string path = dir + kKeyFile;
    KeyRead r = ReadKey(path, key);
    // After creation the key is read back from the file, so the winner and the loser of a race
    // both use what is stored.
    if (r == KeyRead::Missing && create && MakeKey(dir, path))
        r = ReadKey(path, key);
    return r == KeyRead::Ok;
}

} // namespace

// The configured folder wins, then XDG_DATA_HOME, then HOME; relative values of those two
// variables are ignored. XDG_DATA_HOME=/data gives /data/, the default package id, then
// /keystore/. An empty result makes LoadKey fail.
std::string keystoreDir() {
    std::string dir = setting(kSettingKeystoreDir, std::string());
    if (!dir.empty())
        return WithSlash(dir);
    const char *xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char *home = std::getenv("HOME");
        if (!home || *home != '/')
            return std::string();
        base = std::string(home) + "/.local/share";
    }
    return WithSlash(base) + kDefaultPackageId + "/keystore/";
}

bool sealWithLocalKey(const std::string &folder, const unsigned char *data, size_t len,
                      std::vector<unsigned char> &out) {
    out.clear();
    // Null data is accepted only with length 0. The limit of 1 GiB keeps the length within the int
    // that the EVP calls take.
    if ((!data && len) || len > (1u << 30))
        return false;
    Key key;
    if (!LoadKey(folder, true, key))
        return false;
    out.resize(kSealOverhead + len);
    out[0] = kSealVersion;
    // The pointers go into out, so it must not be resized after this. kSealOverhead has to cover 1
    // + 12 + 16 = 29 bytes; 10 bytes of data then give 39, with the tag starting at offset 23.
    unsigned char *nonce = out.data() + 1, *cipher = nonce + kNonceBytes, *tag = cipher + len;
    // A new random nonce for each seal, as GCM must not reuse one under the same key. Sealing the
    // same data twice therefore gives different bytes.
    bool ok = RAND_bytes(nonce, kNonceBytes) == 1;
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int n = 0, fin = 0;
    ok = ok && ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.bytes, nonce) == 1;
    // the version byte is bound to the tag
    ok = ok && EVP_EncryptUpdate(ctx, nullptr, &n, out.data(), 1) == 1;
    ok = ok && EVP_EncryptUpdate(ctx, cipher, &n, data, static_cast<int>(len)) == 1;
    ok = ok && EVP_EncryptFinal_ex(ctx, cipher + n, &fin) == 1;
    // The tag exists only after the final step, so it is fetched last.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes), tag) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        out.clear();
    return ok;
}

bool unsealWithLocalKey(const std::string &folder, const unsigned char *data, size_t len,
                        std::vector<unsigned char> &out) {
    out.clear();
    // The length test comes before data[0] is read and keeps the subtraction for clen from
    // wrapping. Input of exactly kSealOverhead bytes is valid and unseals to nothing.
    if (!data || len < kSealOverhead || data[0] != kSealVersion || len > (1u << 30) + kSealOverhead)
        return false;
    Key key;
    if (!LoadKey(folder, false, key))
        return false;
    const unsigned char *nonce = data + 1, *cipher = nonce + kNonceBytes;
    size_t clen = len - kSealOverhead;
    unsigned char tag[kTagBytes];
    // Copied because the ctrl call takes a non-const pointer.
    std::copy(cipher + clen, cipher + clen + kTagBytes, tag);
    out.resize(clen);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int n = 0, fin = 0;
    bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.bytes, nonce) == 1;
    // Feeds in the version byte as additional data, just as sealing did; without it the tag would
    // not match.
    ok = ok && EVP_DecryptUpdate(ctx, nullptr, &n, data, 1) == 1;
    ok = ok && EVP_DecryptUpdate(ctx, out.data(), &n, cipher, static_cast<int>(clen)) == 1;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), tag) == 1;
    // The tag is checked only here, so the bytes already written to out count as plaintext only
    // once this succeeds.
    ok = ok && EVP_DecryptFinal_ex(ctx, out.data() + n, &fin) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) {
        // Unverified plaintext is wiped before the vector is emptied, since clear() alone leaves
        // the bytes in memory.
        OPENSSL_cleanse(out.data(), out.size());
        out.clear();
    }
    return ok;
}

} // namespace host
