/* Preloaded into the program by bench/week.sh to read its heap from outside: every byte written
 * to the FIFO named by LANMOOR_HEAP_FIFO is answered with the bytes in use on the heap
 * (mallinfo2: small blocks and mapped ones, every arena), written to that name plus ".out".
 * One thread of its own, which waits in read() and allocates nothing. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static char fifo_path[4096];
static char answer_path[4200];
static char answer_draft[4200];

static void write_answer(void) {
    const struct mallinfo2 info = mallinfo2();
    char text[64];
    const int length = snprintf(text, sizeof text, "%zu\n", info.uordblks + info.hblkhd);
    const int out = open(answer_draft, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0) {
        return;
    }
    const ssize_t written = write(out, text, (size_t)length);
    close(out);
    /* Renamed only when whole, so the reader never sees half a number. */
    if (written == length) {
        rename(answer_draft, answer_path);
    }
}

static void* answer_requests(void* unused) {
    (void)unused;
    for (;;) {
        const int in = open(fifo_path, O_RDONLY);
        if (in < 0) {
            return NULL;
        }
        char byte;
        while (read(in, &byte, 1) == 1) {
            write_answer();
        }
        close(in);
    }
}

__attribute__((constructor)) static void start_heap_probe(void) {
    const char* fifo = getenv("LANMOOR_HEAP_FIFO");
    if (!fifo || snprintf(fifo_path, sizeof fifo_path, "%s", fifo) >= (int)sizeof fifo_path) {
        return;
    }
    snprintf(answer_path, sizeof answer_path, "%s.out", fifo_path);
    snprintf(answer_draft, sizeof answer_draft, "%s.draft", fifo_path);
    pthread_t thread;
    if (pthread_create(&thread, NULL, answer_requests, NULL) == 0) {
        pthread_detach(thread);
    }
}
