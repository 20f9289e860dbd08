/* A web load client that opens one connection per request and nothing else.

   Usage: web_load HOST PORT PATH [-t THREADS] [-c CONNECTIONS] [-d SECONDS]
                   [-s SOURCES] [-b BODY_BYTES] [-n MAX_REQUESTS] [-T TIMEOUT_MS]

   Keeps CONNECTIONS requests in flight, shared by THREADS threads with an
   epoll set each. A request is a nonblocking connect from one of SOURCES
   loopback addresses (127.0.0.2, 127.0.0.3, ..., taken in turn by the
   connection slots), "GET PATH HTTP/1.1" with "Connection: close", and the
   reply read to the end of its body: as far as its Content-Length says
   when it gives one, else to the connection's end. Then the socket is
   closed and the slot starts its next request at once. No connection is opened that does
   not carry a request, so every accept and close the server makes is one
   request's (a client that keeps a spare connection open, or reopens one
   after a reply ended by the connection's end, doubles them).

   A request counts when its reply starts "HTTP/1.x 2xx" and, with -b, its
   body (after the blank line) is exactly BODY_BYTES long; otherwise it is a
   bad reply. Its latency runs from the connect call to the end of the
   reply. The run ends after SECONDS or MAX_REQUESTS completed requests,
   whichever comes first; requests still in flight then are dropped
   uncounted. Prints one line:

     requests N seconds S rate R p50_ms A p90_ms B p99_ms C max_ms D
     errors connect E read F timeout G bad H

   Exits 1 when no request completed or an argument is wrong. */

#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#ifndef IP_BIND_ADDRESS_NO_PORT
#define IP_BIND_ADDRESS_NO_PORT 24
#endif

enum { kHeadKeep = 1024 };

typedef struct {
    int fd;
    uint32_t source; /* network order */
    uint64_t started_ns;
    size_t sent;
    size_t received;
    size_t head_end;  /* bytes up to and including the blank line, 0 while unseen */
    char head[kHeadKeep + 4];
    size_t head_len;
    long length;      /* the body's Content-Length, -1 when the head gives none */
    uint32_t tail;    /* the last four bytes read, to find the blank line */
} Slot;

typedef struct {
    int connections;
    int epoll;
    Slot *slots;
    uint32_t *latencies_us;
    size_t count, capacity;
    uint64_t err_connect, err_read, err_timeout, bad;
} Worker;

static struct sockaddr_in gServer;
static const char *gRequest;
static size_t gRequestLen;
static long gBody = -1;
static int gSources = 1;
static uint64_t gEndNs;
static uint64_t gTimeoutNs = 5000000000ull;
static long gMaxRequests = 0;
static volatile long gCompleted = 0;
static volatile int gStop = 0;

static uint64_t now_ns(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

static void record(Worker *w, uint64_t ns)
{
    if (w->count == w->capacity) {
        size_t more = w->capacity ? w->capacity * 2 : 65536;
        uint32_t *p = realloc(w->latencies_us, more * sizeof *p);
        if (!p) {
            perror("web_load: realloc");
            exit(1);
        }
        w->latencies_us = p;
        w->capacity = more;
    }
    uint64_t us = ns / 1000;
    w->latencies_us[w->count++] = us > UINT32_MAX ? UINT32_MAX : (uint32_t)us;
    long done = __atomic_add_fetch(&gCompleted, 1, __ATOMIC_RELAXED);
    if (gMaxRequests > 0 && done >= gMaxRequests)
        gStop = 1;
}

static void finish(Worker *w, Slot *s)
{
    epoll_ctl(w->epoll, EPOLL_CTL_DEL, s->fd, NULL);
    close(s->fd);
    s->fd = -1;
}

/* Starts the slot's next request: a socket from its source address, a
   nonblocking connect, and the wait for it to be writable. */
static int start(Worker *w, Slot *s)
{
    for (;;) {
        s->sent = s->received = s->head_end = s->head_len = 0;
        s->length = -1;
        s->tail = 0;
        s->fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
        if (s->fd < 0) {
            perror("web_load: socket");
            exit(1);
        }
        /* The port is chosen at connect, per destination: without this a
           bind to an address with port 0 reserves a port for any
           destination and the ephemeral range runs out sooner. */
        int one = 1;
        setsockopt(s->fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
        struct sockaddr_in from = {.sin_family = AF_INET, .sin_addr.s_addr = s->source};
        if (bind(s->fd, (struct sockaddr *)&from, sizeof from) != 0) {
            perror("web_load: bind");
            exit(1);
        }
        s->started_ns = now_ns();
        if (connect(s->fd, (struct sockaddr *)&gServer, sizeof gServer) == 0 || errno == EINPROGRESS) {
            struct epoll_event ev = {.events = EPOLLOUT, .data.ptr = s};
            if (epoll_ctl(w->epoll, EPOLL_CTL_ADD, s->fd, &ev) != 0) {
                perror("web_load: epoll_ctl");
                exit(1);
            }
            return 0;
        }
        w->err_connect++;
        close(s->fd);
        s->fd = -1;
        if (gStop || now_ns() >= gEndNs)
            return -1;
    }
}

/* The status code of a head that starts "HTTP/1.x NNN ", else -1. */
static int status_of(const char *head, size_t len)
{
    if (len < 13 || memcmp(head, "HTTP/1.", 7) != 0 || head[8] != ' ')
        return -1;
    int code = 0;
    for (int i = 9; i < 12; i++) {
        if (head[i] < '0' || head[i] > '9')
            return -1;
        code = code * 10 + (head[i] - '0');
    }
    return code;
}

/* The value of the head's Content-Length field, or -1. */
static long content_length(const char *head, size_t len)
{
    static const char kName[] = "\r\ncontent-length:";
    size_t name_len = sizeof kName - 1;
    for (size_t at = 0; at + name_len <= len; at++) {
        if (strncasecmp(head + at, kName, name_len) != 0)
            continue;
        size_t i = at + name_len;
        while (i < len && head[i] == ' ')
            i++;
        long value = -1;
        for (; i < len && head[i] >= '0' && head[i] <= '9'; i++)
            value = (value < 0 ? 0 : value * 10) + (head[i] - '0');
        return value;
    }
    return -1;
}

static void take(Slot *s, const char *buf, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        if (s->head_len < kHeadKeep)
            s->head[s->head_len++] = buf[i];
        if (!s->head_end) {
            s->tail = (s->tail << 8) | (unsigned char)buf[i];
            if (s->tail == 0x0d0a0d0a) {
                s->head_end = s->received + i + 1;
                if (s->head_end <= s->head_len)
                    s->length = content_length(s->head, s->head_end);
            }
        }
    }
    s->received += n;
}

/* Handles readiness of the slot; returns 1 when the request is over. */
static int step(Worker *w, Slot *s)
{
    if (s->sent < gRequestLen) {
        int err = 0;
        socklen_t len = sizeof err;
        getsockopt(s->fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err) {
            w->err_connect++;
            return 1;
        }
        ssize_t n = send(s->fd, gRequest + s->sent, gRequestLen - s->sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN)
                return 0;
            w->err_connect++;
            return 1;
        }
        s->sent += (size_t)n;
        if (s->sent == gRequestLen) {
            struct epoll_event ev = {.events = EPOLLIN | EPOLLRDHUP, .data.ptr = s};
            epoll_ctl(w->epoll, EPOLL_CTL_MOD, s->fd, &ev);
        }
        return 0;
    }
    char buf[16384];
    for (;;) {
        ssize_t n = recv(s->fd, buf, sizeof buf, 0);
        if (n > 0) {
            take(s, buf, (size_t)n);
            if (s->head_end && s->length >= 0 && s->received >= s->head_end + (size_t)s->length)
                break; /* the whole body */
            continue;
        }
        if (n < 0 && errno == EAGAIN)
            return 0;
        if (n < 0) {
            w->err_read++;
            return 1;
        }
        break; /* the connection's end */
    }
    int code = status_of(s->head, s->head_len);
    int whole = s->head_end && (gBody < 0 || (long)(s->received - s->head_end) == gBody);
    if (code >= 200 && code < 300 && whole)
        record(w, now_ns() - s->started_ns);
    else
        w->bad++;
    return 1;
}

static void *run(void *arg)
{
    Worker *w = arg;
    w->epoll = epoll_create1(EPOLL_CLOEXEC);
    if (w->epoll < 0) {
        perror("web_load: epoll_create1");
        exit(1);
    }
    int live = 0;
    for (int i = 0; i < w->connections; i++)
        if (start(w, &w->slots[i]) == 0)
            live++;
    struct epoll_event events[256];
    uint64_t next_sweep = now_ns() + 100000000ull;
    while (live > 0) {
        uint64_t now = now_ns();
        if (gStop || now >= gEndNs)
            break;
        uint64_t wait_ns = gEndNs - now;
        int timeout = wait_ns > 100000000ull ? 100 : (int)(wait_ns / 1000000) + 1;
        int n = epoll_wait(w->epoll, events, 256, timeout);
        for (int i = 0; i < n; i++) {
            Slot *s = events[i].data.ptr;
            if (step(w, s)) {
                finish(w, s);
                live--;
                if (!gStop && now_ns() < gEndNs && start(w, s) == 0)
                    live++;
            }
        }
        now = now_ns();
        if (now >= next_sweep) {
            next_sweep = now + 100000000ull;
            for (int i = 0; i < w->connections; i++) {
                Slot *s = &w->slots[i];
                if (s->fd >= 0 && now - s->started_ns > gTimeoutNs) {
                    w->err_timeout++;
                    finish(w, s);
                    live--;
                    if (!gStop && now < gEndNs && start(w, s) == 0)
                        live++;
                }
            }
        }
    }
    for (int i = 0; i < w->connections; i++)
        if (w->slots[i].fd >= 0)
            finish(w, &w->slots[i]);
    close(w->epoll);
    return NULL;
}

static int by_value(const void *a, const void *b)
{
    uint32_t x = *(const uint32_t *)a, y = *(const uint32_t *)b;
    return x < y ? -1 : x > y;
}

/* The value below which the fraction q of the sorted values lie (nearest rank). */
static double quantile_ms(const uint32_t *v, size_t n, double q)
{
    size_t rank = (size_t)(q * (double)n + 0.999999);
    if (rank < 1)
        rank = 1;
    if (rank > n)
        rank = n;
    return v[rank - 1] / 1000.0;
}

static long number(const char *text, const char *what, long least)
{
    char *end;
    long v = strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || v < least) {
        fprintf(stderr, "web_load: bad %s: %s\n", what, text);
        exit(1);
    }
    return v;
}

int main(int argc, char **argv)
{
    long threads = 1, connections = 16, seconds = 10;
    if (argc < 4) {
        fprintf(stderr, "usage: web_load HOST PORT PATH [-t THREADS] [-c CONNECTIONS] [-d SECONDS] "
                        "[-s SOURCES] [-b BODY_BYTES] [-n MAX_REQUESTS] [-T TIMEOUT_MS]\n");
        return 1;
    }
    gServer.sin_family = AF_INET;
    gServer.sin_port = htons((uint16_t)number(argv[2], "port", 1));
    if (inet_pton(AF_INET, argv[1], &gServer.sin_addr) != 1) {
        fprintf(stderr, "web_load: not an IPv4 address: %s\n", argv[1]);
        return 1;
    }
    for (int i = 4; i < argc; i++) {
        if (i + 1 >= argc || argv[i][0] != '-' || strlen(argv[i]) != 2) {
            fprintf(stderr, "web_load: bad option: %s\n", argv[i]);
            return 1;
        }
        const char *v = argv[++i];
        switch (argv[i - 1][1]) {
        case 't': threads = number(v, "thread count", 1); break;
        case 'c': connections = number(v, "connection count", 1); break;
        case 'd': seconds = number(v, "duration", 1); break;
        case 's': gSources = (int)number(v, "source count", 1); break;
        case 'b': gBody = number(v, "body size", 0); break;
        case 'n': gMaxRequests = number(v, "request count", 1); break;
        case 'T': gTimeoutNs = (uint64_t)number(v, "timeout", 1) * 1000000ull; break;
        default:
            fprintf(stderr, "web_load: bad option: %s\n", argv[i - 1]);
            return 1;
        }
    }
    if (gSources > 253) {
        fprintf(stderr, "web_load: at most 253 source addresses (127.0.0.2 to 127.0.0.254)\n");
        return 1;
    }
    if (threads > connections)
        threads = connections;
    char *request;
    if (asprintf(&request, "GET %s HTTP/1.1\r\nHost: %s:%s\r\nConnection: close\r\n\r\n", argv[3], argv[1],
                 argv[2]) < 0)
        return 1;
    gRequest = request;
    gRequestLen = strlen(request);

    Worker *workers = calloc((size_t)threads, sizeof *workers);
    pthread_t *ids = calloc((size_t)threads, sizeof *ids);
    int slot = 0;
    uint64_t start_ns = now_ns();
    gEndNs = start_ns + (uint64_t)seconds * 1000000000ull;
    for (long t = 0; t < threads; t++) {
        Worker *w = &workers[t];
        w->connections = (int)(connections / threads + (t < connections % threads));
        w->slots = calloc((size_t)w->connections, sizeof *w->slots);
        for (int i = 0; i < w->connections; i++, slot++) {
            w->slots[i].fd = -1;
            w->slots[i].source = htonl(0x7f000002u + (uint32_t)(slot % gSources));
        }
    }
    for (long t = 0; t < threads; t++)
        pthread_create(&ids[t], NULL, run, &workers[t]);
    for (long t = 0; t < threads; t++)
        pthread_join(ids[t], NULL);
    double elapsed = (double)(now_ns() - start_ns) / 1e9;

    size_t total = 0;
    uint64_t e_connect = 0, e_read = 0, e_timeout = 0, bad = 0;
    for (long t = 0; t < threads; t++) {
        total += workers[t].count;
        e_connect += workers[t].err_connect;
        e_read += workers[t].err_read;
        e_timeout += workers[t].err_timeout;
        bad += workers[t].bad;
    }
    uint32_t *all = malloc((total ? total : 1) * sizeof *all);
    size_t at = 0;
    for (long t = 0; t < threads; t++) {
        memcpy(all + at, workers[t].latencies_us, workers[t].count * sizeof *all);
        at += workers[t].count;
    }
    qsort(all, total, sizeof *all, by_value);
    if (total == 0) {
        printf("requests 0 seconds %.3f rate 0 p50_ms nan p90_ms nan p99_ms nan max_ms nan "
               "errors connect %llu read %llu timeout %llu bad %llu\n", elapsed,
               (unsigned long long)e_connect, (unsigned long long)e_read, (unsigned long long)e_timeout,
               (unsigned long long)bad);
        return 1;
    }
    printf("requests %zu seconds %.3f rate %.0f p50_ms %.3f p90_ms %.3f p99_ms %.3f max_ms %.3f "
           "errors connect %llu read %llu timeout %llu bad %llu\n",
           total, elapsed, (double)total / elapsed, quantile_ms(all, total, 0.50), quantile_ms(all, total, 0.90),
           quantile_ms(all, total, 0.99), all[total - 1] / 1000.0, (unsigned long long)e_connect,
           (unsigned long long)e_read, (unsigned long long)e_timeout, (unsigned long long)bad);
    return 0;
}
