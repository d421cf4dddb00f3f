// Drives the configuration store the way the program does, for the fault tests.
//   config_writer burst PATH       saves without pause, each save a consistent new generation
//   config_writer full-disk FOLDER saves into a small file system that runs full
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <string>

#include "config/store.h"

namespace {

constexpr char FIRST_WINDOW[] = "sh600000|price";

std::string stock_code(int index) {
    char code[16];
    std::snprintf(code, sizeof code, "sh60%04d", index);
    return code;
}

// Generation g of the document: g % 40 + 1 stocks, each with a floating window at (g, 2g),
// so that its length changes from one save to the next and any mix of two saves shows.
void make_generation(ConfigStore& store, int generation) {
    Json& stocks = store.data()["stocks"];
    Json& windows = store.data()["windows"];
    stocks = Json::array();
    for (int i = 0; i < generation % 40 + 1; ++i) {
        stocks.push_back(stock_code(i));
        windows[stock_code(i) + "|price"] = {
            {"open", true}, {"x", generation}, {"y", 2 * generation}};
    }
}

int generation_of(ConfigStore& store) {
    return json_int(json_member(json_member(store.data()["windows"], FIRST_WINDOW), "x"), 0);
}

int burst(const QString& path) {
    ConfigStore store(path);
    store.load();
    int generation = generation_of(store);
    bool announced = false;
    for (;;) {
        make_generation(store, ++generation);
        if (!store.save()) {
            std::fprintf(stderr, "save %d failed\n", generation);
            return 1;
        }
        if (!announced) {
            // The test kills this process at some moment after this line.
            std::printf("saving\n");
            std::fflush(stdout);
            announced = true;
        }
    }
}

QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fills the file system until a write fails; returns the filler's size.
qint64 fill(const QString& filler_path) {
    QFile filler(filler_path);
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        return -1;
    }
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size()) {
    }
    filler.close();
    return QFileInfo(filler_path).size();
}

bool expect(bool condition, const char* what) {
    std::printf("%s: %s\n", condition ? "ok" : "FAILED", what);
    return condition;
}

// A save into a full file system fails, the file keeps its previous content, the change stays
// in memory, and the next save after space is freed writes it.
int full_disk(const QString& folder) {
    const QString path = QDir(folder).filePath("config.json");
    const QString filler_path = QDir(folder).filePath("filler");
    bool passed = true;

    ConfigStore store(path);
    store.load();
    make_generation(store, 38);  // 39 windows: the document is larger than one page
    passed &= expect(store.save(), "the first save succeeds");
    const QByteArray before = read_all(path);
    std::printf("document of %lld bytes\n", static_cast<long long>(before.size()));

    for (const qint64 free_bytes : {qint64(0), qint64(4096)}) {
        const qint64 filled = fill(filler_path);
        passed &= expect(filled > 0, "the file system runs full");
        if (free_bytes > 0) {
            // Room for a part of the document only.
            QFile::resize(filler_path, filled - free_bytes);
        }
        std::printf("-- %lld bytes left free\n", static_cast<long long>(free_bytes));

        store.data()["stocks"].push_back("sz000001");
        store.data()["windows"]["sz000001|change_pct"] = {{"open", true}, {"x", 7}, {"y", 8}};
        passed &= expect(!store.save(), "the save reports failure");
        passed &= expect(read_all(path) == before, "config.json keeps its previous content");
        passed &= expect(!QFileInfo::exists(path + ".tmp") &&
                             !QFileInfo::exists(QDir(folder).filePath("config.json.tmp")),
                         "no temporary file is left behind");
        passed &= expect(store.stocks().contains("sz000001") &&
                             store.data()["windows"].contains("sz000001|change_pct"),
                         "the change stays in memory");

        QFile::remove(filler_path);
        passed &= expect(store.save(), "after space is freed the next save succeeds");
        ConfigStore reread(path);
        reread.load();
        passed &= expect(reread.data() == store.data(), "and the file holds the change");
        passed &= expect(!read_all(path).isEmpty(), "config.json is not empty");

        // Back to the first state for the next round.
        store.data()["stocks"].erase(store.data()["stocks"].size() - 1);
        store.data()["windows"].erase("sz000001|change_pct");
        passed &= expect(store.save() && read_all(path) == before, "the first state is back");
    }
    return passed ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 3 && arguments[1] == "burst") {
        return burst(arguments[2]);
    }
    if (arguments.size() == 3 && arguments[1] == "full-disk") {
        return full_disk(arguments[2]);
    }
    std::fprintf(stderr, "usage: config_writer burst PATH | full-disk FOLDER\n");
    return 2;
}
