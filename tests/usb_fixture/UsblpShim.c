/* Preloaded ahead of umockdev's library: answers the usblp driver's 'P' ioctls on the emulated
 * printer nodes, caps writes to them, and refuses opens of chosen paths. The fixture drives it
 * through the usblp_shim_* functions, which it finds with dlsym. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stddef.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <unistd.h>

#define MAX_NODES 16
#define MAX_FDS 64
#define MAX_PATH 128
#define MAX_ID 20000

/* One entry per path. A path may be listed only to have its opens refused; isPrinter then stays 0
   and its descriptors are not tracked. */
struct node {
    char path[MAX_PATH];
    int denyErrno; /* open fails with it when not 0 */
    int isPrinter; /* answers the 'P' ioctls */
    int answersBusAddress;
    unsigned bus, address, vendorId, productId;
    unsigned char id[MAX_ID];
    size_t idLength;
    size_t writeLimit; /* 0: unlimited */
    int writesStalled; /* writes take nothing */
};

/* Guards both tables and their counts. It is not recursive, so the helpers that search or change
   the tables expect the caller to hold it. */
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static struct node nodes[MAX_NODES];
static int nodeCount;
/* Open descriptors of printer nodes, each with its index in nodes[]. */
static struct {
    int fd;
    int node;
} fds[MAX_FDS];
static int fdCount;

static struct node* findNode(const char* path) {
    for (int i = 0; i < nodeCount; ++i)
        if (strcmp(nodes[i].path, path) == 0) return &nodes[i];
    return NULL;
}

/* Finds the entry or appends one, so repeated calls for a path add to the same settings. NULL
   means the table is full or the path does not fit: 127 characters is the longest that leaves room
   for the terminator. */
static struct node* addNode(const char* path) {
    struct node* n = findNode(path);
    if (n != NULL) return n;
    if (nodeCount == MAX_NODES || strlen(path) >= MAX_PATH) return NULL;
    n = &nodes[nodeCount++];
    /* A reset only zeroes the count, so a reused slot still holds its former settings until this
       clears them. */
    memset(n, 0, sizeof *n);
    strcpy(n->path, path);
    return n;
}

static int nodeOfFd(int fd) {
    for (int i = 0; i < fdCount; ++i)
        if (fds[i].fd == fd) return fds[i].node;
    return -1;
}

static void forgetFd(int fd) {
    for (int i = 0; i < fdCount; ++i)
        if (fds[i].fd == fd) {
            /* The last entry fills the gap; order in the table carries no meaning. */
            fds[i] = fds[--fdCount];
            return;
        }
}

void usblp_shim_add_printer(const char* path, unsigned bus, unsigned address, unsigned vendorId,
                            unsigned productId, const unsigned char* id, size_t idLength,
                            int answersBusAddress) {
    pthread_mutex_lock(&lock);
    struct node* n = addNode(path);
    if (n != NULL) {
        n->isPrinter = 1;
        n->bus = bus;
        n->address = address;
        n->vendorId = vendorId;
        n->productId = productId;
        n->answersBusAddress = answersBusAddress;
        /* An ID longer than MAX_ID is cut to its first 20000 bytes. */
        n->idLength = idLength < MAX_ID ? idLength : MAX_ID;
        memcpy(n->id, id, n->idLength);
    }
    pthread_mutex_unlock(&lock);
}

void usblp_shim_deny_open(const char* path, int error) {
    pthread_mutex_lock(&lock);
    struct node* n = addNode(path);
    if (n != NULL) n->denyErrno = error;
    pthread_mutex_unlock(&lock);
}

/* Unlike the deny and add calls, this one does nothing for a path that has no entry yet. */
void usblp_shim_limit_writes(const char* path, size_t limit) {
    pthread_mutex_lock(&lock);
    struct node* n = findNode(path);
    if (n != NULL) n->writeLimit = limit;
    pthread_mutex_unlock(&lock);
}

void usblp_shim_stall_writes(const char* path, int stalled) {
    pthread_mutex_lock(&lock);
    struct node* n = findNode(path);
    if (n != NULL) n->writesStalled = stalled;
    pthread_mutex_unlock(&lock);
}

/* Descriptors still open are forgotten too, so their writes and ioctls then pass straight through
   to the next library. */
void usblp_shim_reset(void) {
    pthread_mutex_lock(&lock);
    nodeCount = 0;
    fdCount = 0;
    pthread_mutex_unlock(&lock);
}

/* Records a successful open of a printer node and returns fd unchanged, so callers can wrap the
   real open in it. */
static int track(const char* path, int fd) {
    if (fd < 0) return fd;
    pthread_mutex_lock(&lock);
    struct node* n = findNode(path);
    if (n != NULL && n->isPrinter && fdCount < MAX_FDS) {
        /* The kernel reuses descriptor numbers, and a stale entry found first would tie this one
           to the wrong node. */
        forgetFd(fd);
        fds[fdCount].fd = fd;
        fds[fdCount].node = (int)(n - nodes);
        ++fdCount;
    }
    pthread_mutex_unlock(&lock);
    return fd;
}

static int denied(const char* path) {
    pthread_mutex_lock(&lock);
    struct node* n = path != NULL ? findNode(path) : NULL;
    const int e = n != NULL ? n->denyErrno : 0;
    pthread_mutex_unlock(&lock);
    return e;
}

typedef int (*open_fn)(const char*, int, ...);

static int openWith(const char* name, const char* path, int flags, va_list ap) {
    mode_t mode = 0;
    /* The mode argument exists only with these flags, and reading it otherwise is undefined.
       O_TMPFILE contains the O_DIRECTORY bit, so the whole mask is compared; a plain directory
       open must not match. */
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) mode = va_arg(ap, mode_t);
    const int e = denied(path);
    if (e != 0) {
        errno = e;
        return -1;
    }
    /* RTLD_NEXT goes on to the following library in the search order, where this shim's own
       function would otherwise call itself. */
    open_fn next = (open_fn)dlsym(RTLD_NEXT, name);
    return track(path, next(path, flags, mode));
}

int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const int fd = openWith("open", path, flags, ap);
    va_end(ap);
    return fd;
}

int open64(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const int fd = openWith("open64", path, flags, ap);
    va_end(ap);
    return fd;
}

/* The fortified forms, which libusb calls. */
static int openFortified(const char* name, const char* path, int flags) {
    const int e = denied(path);
    if (e != 0) {
        errno = e;
        return -1;
    }
    int (*next)(const char*, int) = (int (*)(const char*, int))dlsym(RTLD_NEXT, name);
    return track(path, next(path, flags));
}

int __open_2(const char* path, int flags) {
    return openFortified("__open_2", path, flags);
}

int __open64_2(const char* path, int flags) {
    return openFortified("__open64_2", path, flags);
}

int close(int fd) {
    pthread_mutex_lock(&lock);
    /* Forgotten before the real close: once the number is free, another thread could open a node
       under it, and forgetting it afterwards would drop that new entry. */
    forgetFd(fd);
    pthread_mutex_unlock(&lock);
    int (*next)(int) = (int (*)(int))dlsym(RTLD_NEXT, "close");
    return next(fd);
}

/* A capped write looks to the caller like an ordinary short write: with a limit of 100, a write of
   250 passes on 100 bytes. The lock is released before the real write, which may block. */
ssize_t write(int fd, const void* data, size_t size) {
    pthread_mutex_lock(&lock);
    const int n = nodeOfFd(fd);
    if (n >= 0 && nodes[n].writeLimit != 0 && size > nodes[n].writeLimit) size = nodes[n].writeLimit;
    const int stalled = n >= 0 && nodes[n].writesStalled;
    pthread_mutex_unlock(&lock);
    if (stalled) return 0;
    ssize_t (*next)(int, const void*, size_t) =
        (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    return next(fd, data, size);
}

/* Copies no more than the size encoded in the request number. For the pairs below, a size of 8
   gets both values and a size of 4 only the first. */
static int answer(const struct node* n, unsigned long request, void* arg) {
    const unsigned nr = _IOC_NR(request);
    const size_t size = _IOC_SIZE(request);
    unsigned values[2];
    switch (nr) {
        case 1: /* device ID, as the device sent it */
            /* When the ID is shorter than the caller's buffer, the rest of the buffer is left
               untouched. */
            memcpy(arg, n->id, n->idLength < size ? n->idLength : size);
            return 0;
        case 5:
            /* Leaves the switch for the ENOTTY below, as for a request number that is not handled. */
            if (!n->answersBusAddress) break;
            values[0] = n->bus;
            values[1] = n->address;
            memcpy(arg, values, size < sizeof values ? size : sizeof values);
            return 0;
        case 6:
            values[0] = n->vendorId;
            values[1] = n->productId;
            memcpy(arg, values, size < sizeof values ? size : sizeof values);
            return 0;
    }
    errno = ENOTTY;
    return -1;
}

int ioctl(int fd, unsigned long request, ...) {
    va_list ap;
    va_start(ap, request);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    if (_IOC_TYPE(request) == 'P') {
        pthread_mutex_lock(&lock);
        const int n = nodeOfFd(fd);
        struct node copy;
        /* The answer is made from a copy, so the lock is not held while the caller's memory is
           written and a concurrent change cannot mix into it. */
        if (n >= 0) copy = nodes[n];
        pthread_mutex_unlock(&lock);
        if (n >= 0) return answer(&copy, request, arg);
    }
    /* Other request types, and 'P' requests on descriptors that are not tracked, go on to the next
       library. */
    int (*next)(int, unsigned long, ...) = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
    return next(fd, request, arg);
}
