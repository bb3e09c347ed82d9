/* A SANE front end of its own, in C, over SANE's dll loader: the standard's rules for one device.
 * Usage: conformance DEVICE MODE, MODE one of
 *   rules         call order, option descriptors, every list value and bad values, read sizes
 *   blocked-read  a second thread cancels a read that the scanner leaves waiting
 *   exit-open     sane_exit with the handle open and a page half read; the backend is unmapped then
 *   restart       a page, sane_exit, then sane_init and a page again
 * Prints "FAIL: ..." lines and exits 1 on the first failed rule, 0 when all hold. */
#include <ctype.h>
#include <dlfcn.h>
#include <pthread.h>
#include <sane/sane.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* Runs one SANE device through the standard's C calls and turns the first broken rule into a
   printed line and a non-zero exit. main opens the device into the shared handle h, then runs the
   one scenario that MODE picks; the helpers all work on that handle. CHECK makes the function
   around it return 1, and the callers pass that result up to main. The scenarios set options by
   name through set_word and set_string before they call sane_start. exit_open ends the SANE
   session itself, so main returns straight after it, while after the other scenarios main closes h
   and calls sane_exit. */
static int failures = 0;
/* The do/while (0) makes the macro one statement, so it can be the body of an unbraced if or for.
   It returns 1, so it fits only functions returning int, and nothing after a failed check in that
   function runs. */
#define CHECK(cond, ...)                                \
    do {                                                \
        if (!(cond)) {                                  \
            printf("FAIL %s:%d: ", __FILE__, __LINE__); \
            printf(__VA_ARGS__);                        \
            printf("\n");                               \
            failures++;                                 \
            return 1;                                   \
        }                                               \
    } while (0)

/* Used by two threads at once in blocked_read, and replaced by restart when it opens the device a
   second time. */
static SANE_Handle h;

/* Starts at 1 because option 0 is the option count, and ends at the NULL descriptor past the last
   option, so the count is not needed. Options without a name are skipped. Returns -1 if nothing
   matches. */
static int find_option(const char* name) {
    const SANE_Option_Descriptor* d;
    for (int i = 1; (d = sane_get_option_descriptor(h, i)) != NULL; ++i)
        if (d->name && strcmp(d->name, name) == 0) return i;
    return -1;
}

/* Returns -1 for a missing option, which is no SANE_Status, and otherwise the backend's status. v
   is this function's own copy, so a value rounded by the backend does not reach the caller. */
static int set_word(const char* name, SANE_Word v) {
    int n = find_option(name);
    SANE_Int info = 0;
    return n < 0 ? -1 : (int)sane_control_option(h, n, SANE_ACTION_SET_VALUE, &v, &info);
}

/* The text goes through a writable buffer because SANE may write the value it actually chose back
   through the same pointer. Values longer than 255 characters are cut. */
static int set_string(const char* name, const char* v) {
    int n = find_option(name);
    char buffer[256];
    SANE_Int info = 0;
    if (n < 0) return -1;
    snprintf(buffer, sizeof buffer, "%s", v);
    return (int)sane_control_option(h, n, SANE_ACTION_SET_VALUE, buffer, &info);
}

/* Option 0 is checked first because its value bounds the loop. rules runs this before
   check_values, which follows the constraint pointers examined here. */
static int check_descriptors(void) {
    SANE_Int count = 0;
    const SANE_Option_Descriptor* d0 = sane_get_option_descriptor(h, 0);
    CHECK(d0 && d0->type == SANE_TYPE_INT && d0->size == sizeof(SANE_Word), "option 0 is the count");
    CHECK(SANE_OPTION_IS_ACTIVE(d0->cap), "option 0 is active");
    CHECK(sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, NULL) == SANE_STATUS_GOOD,
          "count readable");
    /* The count includes option 0 itself: with a count of 10, option 9 is the last and option 10
       must give NULL. */
    CHECK(sane_get_option_descriptor(h, count) == NULL, "no descriptor past the count");
    CHECK(sane_get_option_descriptor(h, -1) == NULL, "no descriptor below 0");
    for (int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
        CHECK(d != NULL, "descriptor %d", i);
        /* A group is only a heading without a value, so the rules on name, size and constraint do
           not apply to it. */
        if (d->type == SANE_TYPE_GROUP) continue;
        CHECK(d->name && *d->name, "option %d has a name", i);
        for (const char* c = d->name; *c; ++c)
            CHECK(islower((unsigned char)*c) || isdigit((unsigned char)*c) || *c == '-', "name %s", d->name);
        CHECK(d->title && d->desc, "option %s has title and description", d->name);
        if (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_BOOL || d->type == SANE_TYPE_FIXED)
            CHECK(d->size == sizeof(SANE_Word), "option %s word size", d->name);
        if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST) {
            CHECK(d->type == SANE_TYPE_STRING, "string list on a string option %s", d->name);
            /* The size includes the terminating NUL, hence the + 1: "Flatbed" has 7 characters and
               needs a size of at least 8. */
            for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s)
                CHECK((SANE_Int)strlen(*s) + 1 <= d->size, "entry %s fits option %s", *s, d->name);
        }
        if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST)
            CHECK(d->constraint.word_list[0] > 0, "word list of %s has its length first", d->name);
        if (d->constraint_type == SANE_CONSTRAINT_RANGE)
            CHECK(d->constraint.range->min <= d->constraint.range->max, "range of %s", d->name);
    }
    return 0;
}

/* Every list value of every settable option, read back; and values outside the constraint. */
static int check_values(void) {
    SANE_Int count = 0;
    sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, NULL);
    for (int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
        /* The flags are read when the option's turn comes, so an option switched off by an earlier
           set in this loop is skipped. */
        if (!SANE_OPTION_IS_SETTABLE(d->cap) || !SANE_OPTION_IS_ACTIVE(d->cap)) continue;
        if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST) {
            char value[256];
            for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s) {
                /* A set can change descriptors, so d is fetched again for each entry. */
                d = sane_get_option_descriptor(h, i);
                snprintf(value, sizeof value, "%s", *s);
                CHECK(sane_control_option(h, i, SANE_ACTION_SET_VALUE, value, NULL) == SANE_STATUS_GOOD,
                      "%s = %s", d->name, *s);
                CHECK(sane_control_option(h, i, SANE_ACTION_GET_VALUE, value, NULL) == SANE_STATUS_GOOD,
                      "get %s", d->name);
                CHECK(strcmp(value, *s) == 0, "%s reads %s after %s", d->name, value, *s);
            }
            snprintf(value, sizeof value, "no such value");
            CHECK(sane_control_option(h, i, SANE_ACTION_SET_VALUE, value, NULL) == SANE_STATUS_INVAL,
                  "bad %s refused", d->name);
        } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
            const SANE_Word* list = d->constraint.word_list;
            /* Entry 0 is the length: a list of {3, 100, 200, 300} is walked with k = 1, 2, 3. */
            for (int k = 1; k <= list[0]; ++k) {
                /* back starts at -1 so that a get which stores nothing does not pass for a match
                   with an ordinary positive entry. */
                SANE_Word v = list[k], back = -1;
                SANE_Int info = 0;
                CHECK(sane_control_option(h, i, SANE_ACTION_SET_VALUE, &v, &info) == SANE_STATUS_GOOD,
                      "%s = %d", d->name, list[k]);
                sane_control_option(h, i, SANE_ACTION_GET_VALUE, &back, NULL);
                CHECK(back == list[k], "%s reads %d after %d", d->name, back, list[k]);
            }
        } else if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
            /* A maximum of 200 is tried with 1200. For a SANE_TYPE_FIXED option the excess is only
               about 0.015, since its words count in 1/65536. */
            SANE_Word v = d->constraint.range->max + 1000, back = 0;
            SANE_Int info = 0;
            SANE_Status s = sane_control_option(h, i, SANE_ACTION_SET_VALUE, &v, &info);
            sane_control_option(h, i, SANE_ACTION_GET_VALUE, &back, NULL);
            /* The backend may refuse the value or replace it, but a replacement must carry
               SANE_INFO_INEXACT, or a front end could not know that its value was changed. */
            CHECK(s == SANE_STATUS_INVAL || (s == SANE_STATUS_GOOD && (info & SANE_INFO_INEXACT)),
                  "%s past its range is refused or rounded", d->name);
            /* After a refusal back is the earlier value, after rounding the new one; both must lie
               in the range as it stands now, so the descriptor is fetched again. */
            d = sane_get_option_descriptor(h, i);
            CHECK(back >= d->constraint.range->min && back <= d->constraint.range->max,
                  "%s = %d inside its range", d->name, back);
        }
    }
    return 0;
}

/* Needs a successful sane_start before it. It reads until the first status other than GOOD, leaves
   the byte count in *total, and returns 0 only if the page ended with EOF at the announced size. */
static int read_page(SANE_Int size, long long* total) {
    SANE_Parameters p;
    SANE_Byte* buffer = malloc((size_t)size);
    SANE_Int n = 0;
    SANE_Status s;
    *total = 0;
    /* Asked between sane_start and the first read, when SANE guarantees exact values rather than
       estimates. */
    CHECK(sane_get_parameters(h, &p) == SANE_STATUS_GOOD, "parameters");
    while ((s = sane_read(h, buffer, size, &n)) == SANE_STATUS_GOOD) {
        /* A GOOD read of 0 bytes is allowed and simply leads to another read. */
        CHECK(n >= 0 && n <= size, "read length %d within %d", n, size);
        *total += n;
    }
    free(buffer);
    CHECK(s == SANE_STATUS_EOF, "page ends with EOF, not %s", sane_strstatus(s));
    /* 50 bytes per line and 118 lines must give 5900 bytes. The cast makes the product 64 bits
       wide. A height of -1, SANE's value for unknown, does not pass. */
    CHECK(*total == (long long)p.bytes_per_line * p.lines, "page of %lld bytes, parameters say %d x %d",
          *total, p.bytes_per_line, p.lines);
    return 0;
}

static int rules(void) {
    SANE_Byte byte;
    SANE_Int n = 0;
    long long total = 0;
    /* The same page is read in single bytes, in an odd length that need not divide a row, and in
       large blocks: the total must not depend on how it is cut. */
    static const SANE_Int sizes[] = {1, 7, 32768, 1 << 20};
    sane_cancel(h); /* cancel at any time */
    CHECK(sane_read(h, &byte, 1, &n) != SANE_STATUS_GOOD, "read before start");
    if (check_descriptors() || check_values()) return 1;
    /* check_values leaves list options on their last entry, so the ones the scans below rely on
       are set again. */
    set_string("doc-source", "Flatbed");
    set_string("mode", "Grayscale - 256 Levels");
    set_word("resolution", 100);
    set_string("page-format", "Custom");
    set_word("tl-x", 0);
    set_word("tl-y", 0);
    set_word("br-x", 40);
    set_word("br-y", 30);
    for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
        CHECK(sane_start(h) == SANE_STATUS_GOOD, "start with reads of %d", sizes[i]);
        if (read_page(sizes[i], &total)) return 1;
        CHECK(sane_read(h, &byte, 1, &n) == SANE_STATUS_EOF, "read after EOF is EOF");
        /* SANE wants a cancel even after EOF; it ends this scan so that the next round can start a
           page on the same handle. */
        sane_cancel(h);
        CHECK(sane_read(h, &byte, 1, &n) != SANE_STATUS_GOOD, "read after cancel");
    }
    /* The loop has already cancelled, so this call finds no scan running and must do no harm. */
    sane_cancel(h);
    CHECK(sane_set_io_mode(h, SANE_TRUE) == SANE_STATUS_UNSUPPORTED, "non-blocking I/O");
    return 0;
}

static void* cancel_later(void* unused) {
    (void)unused;
    /* Half a second lets the main thread get into a sane_read that waits for data. */
    usleep(500 * 1000);
    sane_cancel(h);
    return NULL;
}

/* Needs a scanner that stops sending in mid-page: if the page arrived whole, the loop would end
   with EOF and the status check would fail. */
static int blocked_read(void) {
    SANE_Byte buffer[4096];
    SANE_Int n = 0;
    SANE_Status s;
    pthread_t thread;
    struct timespec begin, end;
    set_string("doc-source", "Flatbed");
    set_string("page-format", "Custom");
    CHECK(sane_start(h) == SANE_STATUS_GOOD, "start");
    pthread_create(&thread, NULL, cancel_later, NULL);
    clock_gettime(CLOCK_MONOTONIC, &begin);
    while ((s = sane_read(h, buffer, sizeof buffer, &n)) == SANE_STATUS_GOOD) {
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    /* Joined before the checks, so the thread is done with h by the time main closes it. */
    pthread_join(thread, NULL);
    CHECK(s == SANE_STATUS_CANCELLED, "blocked read ends CANCELLED, not %s", sane_strstatus(s));
    /* Only whole seconds are compared: from 10.0 to 12.9 counts as 2 and passes, from 10.9 to 13.0
       counts as 3 and fails. */
    CHECK(end.tv_sec - begin.tv_sec < 3, "within seconds");
    sane_cancel(h);
    return 0;
}

static int exit_open(void) {
    SANE_Byte buffer[4096];
    SANE_Int n = 0;
    set_string("doc-source", "Flatbed");
    CHECK(sane_start(h) == SANE_STATUS_GOOD, "start");
    CHECK(sane_read(h, buffer, sizeof buffer, &n) == SANE_STATUS_GOOD, "read");
    sane_exit(); /* no cancel, no close */
    /* The dll loader has unmapped the backend: nothing of it may still run. */
    void* still = dlopen("libsane-vrex.so.1", RTLD_LAZY | RTLD_NOLOAD);
    /* RTLD_NOLOAD yields a handle only if the library is already loaded, and that handle holds a
       reference of its own, which is given back here. */
    if (still) dlclose(still);
    CHECK(still == NULL, "the backend is still mapped after sane_exit");
    return 0;
}

/* Sets its options on every call, so the second page in restart does not lean on settings made
   before sane_exit. */
static int scan_small_page(void) {
    long long total = 0;
    set_string("doc-source", "Flatbed");
    set_word("resolution", 100);
    set_string("page-format", "Custom");
    set_word("br-x", 30);
    set_word("br-y", 20);
    CHECK(sane_start(h) == SANE_STATUS_GOOD, "start");
    if (read_page(32768, &total)) return 1;
    sane_cancel(h);
    return 0;
}

/* A page, sane_exit, and a page again from a second sane_init in the same process. */
static int restart(const char* device) {
    SANE_Int version = 0;
    if (scan_small_page()) return 1;
    sane_close(h);
    sane_exit();
    CHECK(sane_init(&version, NULL) == SANE_STATUS_GOOD, "sane_init after sane_exit");
    /* Overwrites the closed handle, so the sane_close in main applies to the new one. */
    CHECK(sane_open(device, &h) == SANE_STATUS_GOOD, "sane_open after a restart");
    return scan_small_page();
}

int main(int argc, char** argv) {
    SANE_Int version = 0;
    int result;
    /* Wrong usage exits with 2, apart from the 1 of a failed rule. */
    if (argc != 3) return 2;
    if (sane_init(&version, NULL) != SANE_STATUS_GOOD) return printf("FAIL: sane_init\n"), 1;
    if (sane_open(argv[1], &h) != SANE_STATUS_GOOD) return printf("FAIL: sane_open %s\n", argv[1]), 1;
    if (strcmp(argv[2], "exit-open") == 0) return exit_open() ? 1 : (printf("OK\n"), 0);
    if (strcmp(argv[2], "rules") == 0)
        result = rules();
    else if (strcmp(argv[2], "restart") == 0)
        result = restart(argv[1]);
    else
        result = blocked_read();
    sane_close(h);
    sane_exit();
    if (result == 0 && failures == 0) printf("OK\n");
    return result || failures;
}
