/* A test-only LD_PRELOAD library for the start loop (tests/e2e/start_loop.test.mjs); it is never
 * linked into the program.
 *
 * GLib's type system takes its class-init lock in g_type_class_ref and keeps it while the class's
 * init runs; that init may then wait in g_once_init_enter for a type another thread is still
 * registering. The thread that registers a type holds the type's once-guard and, for every
 * interface the type implements, takes the class-init lock in g_type_add_interface_static. So a
 * thread that registers types beside the main thread's class set-up deadlocks with it when it
 * holds a type's guard, short of adding its interface, at the moment a class's init on the main
 * thread asks for that type: a narrow window, seen a few times in a thousand starts.
 *
 * This library widens the window without changing what any thread does: on every thread but the
 * main one, g_type_add_interface_static first sleeps (ELUVORA_START_RACE_MS milliseconds, 1000
 * when unset: longer than the main thread's way from its first type to the web context's class
 * set-up on a busy machine), then calls GObject's own function. The sleep takes no lock and waits
 * for no other thread, so it adds no lock order the program does not have; it only holds the
 * thread where a busy machine's scheduler can hold it at any time. The calls come from GIO and
 * the toolkit into GObject, across a shared library's boundary, so the dynamic linker resolves
 * them here first.
 *
 * The library widens a second race the same way, when ELUVORA_START_NET_MS is set: in the web
 * engine's network process only, every read of the socket that carries the application's own
 * messages (the connection named by the process's second argument) first sleeps that many
 * milliseconds. Among those messages is the word that a web process may ask about cookies for
 * the application's site; a web process whose page asks before that word is read is ended by the
 * network process. A busy machine holds the network process the same way for a moment; the hold
 * makes that moment as long as the whole first page load. The reads of the web processes'
 * sockets and every other process are untouched. */
#define _GNU_SOURCE
#include <glib-object.h>

#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

typedef void (*add_interface_fn)(GType, GType, const GInterfaceInfo*);

static long delay_ms(void) {
    const char* text = getenv("ELUVORA_START_RACE_MS");
    if (!text || !*text) return 1000;
    long ms = strtol(text, NULL, 10);
    return ms > 0 ? ms : 0;
}

static add_interface_fn real_slot;
static long sleep_ms;
static long net_sleep_ms;
static int net_socket = -1;

static void hold(long ms) {
    struct timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

/* The network process's socket to the application: its second argument ("WebKitNetworkProcess
 * <id> <socket> …"), read from the process's own command line. */
static int application_socket(void) {
    FILE* file = fopen("/proc/self/cmdline", "rb");
    if (!file) return -1;
    char line[4096];
    size_t size = fread(line, 1, sizeof line - 1, file);
    fclose(file);
    line[size] = 0;
    const char* args[3] = {NULL, NULL, NULL};
    size_t at = 0;
    for (int i = 0; i < 3 && at < size; ++i) {
        args[i] = line + at;
        at += strlen(line + at) + 1;
    }
    if (!args[0] || !args[2]) return -1;
    const char* name = strrchr(args[0], '/');
    if (strcmp(name ? name + 1 : args[0], "WebKitNetworkProcess") != 0) return -1;
    return (int)strtol(args[2], NULL, 10);
}

/* Read at load, before any thread but the main one runs. */
__attribute__((constructor)) static void read_delay(void) {
    sleep_ms = delay_ms();
    const char* net = getenv("ELUVORA_START_NET_MS");
    net_sleep_ms = net && *net ? strtol(net, NULL, 10) : 0;
    if (net_sleep_ms > 0) net_socket = application_socket();
}

typedef ssize_t (*recvmsg_fn)(int, struct msghdr*, int);

ssize_t recvmsg(int fd, struct msghdr* message, int flags) {
    static recvmsg_fn real;
    if (!real) real = (recvmsg_fn)dlsym(RTLD_NEXT, "recvmsg");
    if (net_socket >= 0 && fd == net_socket) hold(net_sleep_ms);
    return real(fd, message, flags);
}

/* GObject's own function, found at the first call: the programs the tested one starts inherit
 * the preload, and not all of them load GObject. */
static add_interface_fn real_add_interface(void) {
    add_interface_fn real = __atomic_load_n(&real_slot, __ATOMIC_ACQUIRE);
    if (!real) {
        real = (add_interface_fn)dlsym(RTLD_NEXT, "g_type_add_interface_static");
        if (!real) {
            fprintf(stderr, "start_race: g_type_add_interface_static is not in the process\n");
            abort();
        }
        __atomic_store_n(&real_slot, real, __ATOMIC_RELEASE);
    }
    return real;
}

void g_type_add_interface_static(GType instance_type, GType interface_type, const GInterfaceInfo* info) {
    /* The main thread is the one whose id is the process's. */
    if (sleep_ms > 0 && syscall(SYS_gettid) != getpid()) hold(sleep_ms);
    real_add_interface()(instance_type, interface_type, info);
}
