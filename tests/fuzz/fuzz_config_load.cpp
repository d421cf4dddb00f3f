#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "config/store.h"
#include "fuzz_support.h"

// Any bytes as config.json (the seeds include documents nested far deeper than the limit):
// loading never fails, the typed readers never throw, the save
// succeeds, and what was saved loads back as the same document.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // In memory where there is such a folder: replacing a file on a disk waits for the disk.
    static QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists()
                                    ? QStringLiteral("/dev/shm/lanmoor-fuzz-XXXXXX")
                                    : QDir::tempPath() + QStringLiteral("/lanmoor-fuzz-XXXXXX"));
    FUZZ_CHECK(folder.isValid());
    const QString path = QDir(folder.path()).filePath(QStringLiteral("config.json"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
                   static_cast<qint64>(size));
    }

    ConfigStore store(path);
    store.load();
    FUZZ_CHECK(store.data().is_object());
    // A file that could not be used leaves exactly the defaults, however deep or large it was.
    FUZZ_CHECK(!store.load_failed() || store.data() == DEFAULT_CONFIG);
    for (const auto& [key, value] : DEFAULT_CONFIG.items()) {
        FUZZ_CHECK(store.data().contains(key));
    }
    // Whatever the file held, the typed reads stay within what the program offers.
    FUZZ_CHECK(store.get(settings::interval) >= INTERVAL_MIN_SEC);
    (void)store.get(settings::hotkey);
    (void)store.stocks();
    (void)store.open_window_keys();
    const FloatStyle style = store.style();
    FUZZ_CHECK(style.font_size >= FONT_SIZE_MIN && style.font_size <= FONT_SIZE_MAX);
    FUZZ_CHECK(style.alpha >= ALPHA_MIN && style.alpha <= ALPHA_MAX);

    FUZZ_CHECK(store.save());
    ConfigStore reloaded(path);
    reloaded.load();
    FUZZ_CHECK(reloaded.data() == store.data());

    QFile::remove(path + QStringLiteral(".bad"));
    return 0;
}
