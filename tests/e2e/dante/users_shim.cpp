// Preloaded into danted by the proxy tests: one extra account for its user name method, so that the
// test needs neither a system account nor root. The account is ZORVAN_DANTE_USER with the password
// ZORVAN_DANTE_PASSWORD; every other name goes to the system's own look-ups.
#include <dlfcn.h>
#include <pwd.h>
#include <shadow.h>

#include <cstdlib>
#include <cstring>

namespace {

const char* User() {
    const char* u = std::getenv("ZORVAN_DANTE_USER");
    return u ? u : "";
}

bool Ours(const char* name) { return name && *User() && std::strcmp(name, User()) == 0; }

// The password hashed the way the system's crypt() checks it.
char* Hash() {
    static char hash[256];
    if (!hash[0]) {
        using CryptFn = char* (*)(const char*, const char*);
        auto crypt = reinterpret_cast<CryptFn>(dlsym(RTLD_DEFAULT, "crypt"));
        const char* pw = std::getenv("ZORVAN_DANTE_PASSWORD");
        const char* h = crypt ? crypt(pw ? pw : "", "$5$zorvantest$") : nullptr;
        if (h) std::strncpy(hash, h, sizeof hash - 1);
    }
    return hash;
}

template <class Fn> Fn Next(const char* name) { return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name)); }

}  // namespace

extern "C" passwd* getpwnam(const char* name) {
    if (Ours(name)) {
        static passwd pw;
        static char empty[] = "", root[] = "/", shell[] = "/bin/false";
        pw.pw_name = const_cast<char*>(User());
        pw.pw_passwd = Hash();
        pw.pw_uid = 65534;
        pw.pw_gid = 65534;
        pw.pw_gecos = empty;
        pw.pw_dir = root;
        pw.pw_shell = shell;
        return &pw;
    }
    return Next<passwd* (*)(const char*)>("getpwnam")(name);
}

extern "C" spwd* getspnam(const char* name) {
    if (Ours(name)) {
        static spwd sp;
        sp = spwd{};
        sp.sp_namp = const_cast<char*>(User());
        sp.sp_pwdp = Hash();
        sp.sp_lstchg = sp.sp_min = sp.sp_max = sp.sp_warn = sp.sp_inact = sp.sp_expire = -1;
        sp.sp_flag = ~0UL;
        return &sp;
    }
    return Next<spwd* (*)(const char*)>("getspnam")(name);
}
