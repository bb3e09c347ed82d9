/* Preloaded into the programs that run under qemu-user: qemu hands the host's number of a socket's
 * pending error (getsockopt SO_ERROR) to the program untranslated, where the target's kernel would
 * give the target's own. Only ever used under the emulator, so every value seen is a host number. */
#define _GNU_SOURCE
#include <errno.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

/* The host's (x86-64, and Linux's generic) numbers of the errors a socket can hold, by target name.
 * Numbers up to 34 are the same on every Linux CPU. */
static const struct {
    int host;
    int target;
} kSocketErrors[] = {
    {88, ENOTSOCK},        {89, EDESTADDRREQ},  {90, EMSGSIZE},     {91, EPROTOTYPE},    {92, ENOPROTOOPT},
    {93, EPROTONOSUPPORT}, {95, EOPNOTSUPP},    {97, EAFNOSUPPORT}, {98, EADDRINUSE},    {99, EADDRNOTAVAIL},
    {100, ENETDOWN},       {101, ENETUNREACH},  {102, ENETRESET},   {103, ECONNABORTED}, {104, ECONNRESET},
    {105, ENOBUFS},        {106, EISCONN},      {107, ENOTCONN},    {108, ESHUTDOWN},    {109, ETOOMANYREFS},
    {110, ETIMEDOUT},      {111, ECONNREFUSED}, {112, EHOSTDOWN},   {113, EHOSTUNREACH}, {114, EALREADY},
    {115, EINPROGRESS},
};

int getsockopt(int fd, int level, int name, void* value, socklen_t* length) {
    const int rc = (int)syscall(SYS_getsockopt, fd, level, name, value, length);
    if (rc == 0 && level == SOL_SOCKET && name == SO_ERROR && value != NULL && length != NULL &&
        *length >= sizeof(int)) {
        int* error = (int*)value;
        for (size_t i = 0; i < sizeof kSocketErrors / sizeof kSocketErrors[0]; ++i) {
            if (*error == kSocketErrors[i].host) {
                *error = kSocketErrors[i].target;
                break;
            }
        }
    }
    return rc;
}

/* Host programs that a test starts must not be asked to preload a library of the target. */
__attribute__((constructor)) static void ForgetThePreload(void) {
    unsetenv("LD_PRELOAD");
}
