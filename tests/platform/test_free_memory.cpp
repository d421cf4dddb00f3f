#include <QFile>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/free_memory.h"

#if defined(__SANITIZE_ADDRESS__)
#define LANMOOR_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LANMOOR_OWN_ALLOCATOR 1
#endif
#endif

namespace {

// Resident anonymous memory of this process in KiB, from the kernel's own account.
[[maybe_unused]] long resident_anonymous_kib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:")) {
            return line.mid(8).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

}  // namespace

class TestFreeMemory : public QObject {
    Q_OBJECT

private slots:
    void freed_heap_pages_go_back_to_the_system() {
#if !defined(Q_OS_LINUX) || !defined(__GLIBC__) || defined(LANMOOR_OWN_ALLOCATOR)
        QSKIP("measured with glibc's own allocator only");
#else
        // Blocks this small come from the heap, not from mappings of their own; the one kept
        // pins the heap's end, so the allocator cannot shrink the heap when the others go.
        constexpr std::size_t block_size = 4096;
        constexpr std::size_t block_count = 8192;  // 32 MiB
        std::vector<std::unique_ptr<char[]> > blocks(block_count);
        for (auto& block : blocks) {
            block = std::make_unique<char[]>(block_size);
            std::memset(block.get(), 1, block_size);
        }
        for (std::size_t i = 0; i + 1 < block_count; ++i) {
            blocks[i].reset();
        }
        const long freed_but_resident = resident_anonymous_kib();
        QVERIFY(freed_but_resident > 0);

        return_freed_memory_to_system();

        const long returned = freed_but_resident - resident_anonymous_kib();
        QVERIFY2(returned > 16 * 1024, qPrintable(QString::number(returned) + " KiB returned"));
#endif
    }
};

QTEST_GUILESS_MAIN(TestFreeMemory)
#include "test_free_memory.moc"
