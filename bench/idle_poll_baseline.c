/* The least an idle monitoring loop can cost: poll() on two sockets with
 * the time-outs the idle daemon keeps (a map's notification queues every
 * second, the machine's statistics every 5 s, the event logs every 10 s,
 * ten devices each polled once a minute, spread over it), doing no work
 * when it wakes. bench/daemon_scale.py --idle runs it beside the daemon
 * and reads its CPU time the same way.
 *
 *   cc -O2 -o idle_poll_baseline idle_poll_baseline.c && ./idle_poll_baseline
 */
#include <netinet/in.h>
#include <poll.h>
#include <stdint.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

static int64_t now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

int main(void) {
    struct pollfd fds[2];
    for (int i = 0; i < 2; i++) {
        fds[i].fd = socket(AF_INET, SOCK_DGRAM, 0);
        fds[i].events = POLLIN;
    }
    enum { kTimers = 13 };
    int64_t period[kTimers] = {1000, 5000, 10000};
    int64_t next[kTimers];
    int64_t start = now_ms();
    for (int i = 3; i < kTimers; i++) period[i] = 60000;
    for (int i = 0; i < kTimers; i++) next[i] = start + (i >= 3 ? (i - 3) * 6000 : period[i]);
    for (;;) {
        int64_t now = now_ms(), wait = 60000;
        for (int i = 0; i < kTimers; i++) {
            while (next[i] <= now) next[i] += period[i];
            if (next[i] - now < wait) wait = next[i] - now;
        }
        poll(fds, 2, (int)wait);
    }
}
