/*
 * Keeps the simulator's instruments as a constant table of plain literals and serves them as one
 * shared list of Qt values. The first call of sim_stocks() converts the rows in table order; later
 * calls return the same vector. Nothing can change that vector through the const reference, so
 * pointers to its elements stay good until static objects are destroyed at exit.
 */
#include "sim_stocks.h"

namespace {

// The rows below fill these fields by position, so a new field belongs at the end with a default.
// The last two have defaults already, which lets a mainland stock's row stop after its previous
// close.
struct Row {
    const char* code;
    const char16_t* name;
    // Nothing compares the two spellings, so change them together. Each Chinese or full-width
    // character takes two bytes: "万科Ａ" is six, its last two, A3 C1, being the full-width Ａ.
    const char* name_gbk;  // the same name, GBK-encoded by hand so that no decoder is trusted
    const char* pinyin;    // the initials of the name's pinyin, as the suggestion interfaces give
    // Hundredths of the quoted unit, kept whole to avoid rounding: 146000 is 1460.00, and the
    // index value 336812 is 3368.12 points.
    qint64 prev_close_cents;
    SimKind kind = SimKind::Stock;
    const char* symbol = "";
};

// clang-format off
constexpr Row ROWS[] = {
    {"sh600519", u"贵州茅台", "\xB9\xF3\xD6\xDD\xC3\xA9\xCC\xA8", "gzmt", 146000},
    {"sh601318", u"中国平安", "\xD6\xD0\xB9\xFA\xC6\xBD\xB0\xB2", "zgpa", 5620},
    {"sh600036", u"招商银行", "\xD5\xD0\xC9\xCC\xD2\xF8\xD0\xD0", "zsyh", 4215},
    {"sh601398", u"工商银行", "\xB9\xA4\xC9\xCC\xD2\xF8\xD0\xD0", "gsyh", 728},
    {"sh600000", u"浦发银行", "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0", "pfyh", 1204},
    {"sh600276", u"恒瑞医药", "\xBA\xE3\xC8\xF0\xD2\xBD\xD2\xA9", "hryy", 6130},
    {"sh600887", u"伊利股份", "\xD2\xC1\xC0\xFB\xB9\xC9\xB7\xDD", "ylgf", 2866},
    {"sh600030", u"中信证券", "\xD6\xD0\xD0\xC5\xD6\xA4\xC8\xAF", "zxzq", 2890},
    {"sh600900", u"长江电力", "\xB3\xA4\xBD\xAD\xB5\xE7\xC1\xA6", "cjdl", 2810},
    {"sh601012", u"隆基绿能", "\xC2\xA1\xBB\xF9\xC2\xCC\xC4\xDC", "ljln", 1835},
    {"sh600577", u"精达股份", "\xBE\xAB\xB4\xEF\xB9\xC9\xB7\xDD", "jdgf", 612},
    {"sh601857", u"中国石油", "\xD6\xD0\xB9\xFA\xCA\xAF\xD3\xCD", "zgsy", 854},
    {"sz000001", u"平安银行", "\xC6\xBD\xB0\xB2\xD2\xF8\xD0\xD0", "payh", 1152},
    {"sz000002", u"万科Ａ", "\xCD\xF2\xBF\xC6\xA3\xC1", "wka", 685},
    {"sz000858", u"五粮液", "\xCE\xE5\xC1\xB8\xD2\xBA", "wly", 12540},
    {"sz000333", u"美的集团", "\xC3\xC0\xB5\xC4\xBC\xAF\xCD\xC5", "mdjt", 7280},
    {"sz002594", u"比亚迪", "\xB1\xC8\xD1\xC7\xB5\xCF", "byd", 10230},
    {"sz002415", u"海康威视", "\xBA\xA3\xBF\xB5\xCD\xFE\xCA\xD3", "hkws", 3120},
    {"sz000651", u"格力电器", "\xB8\xF1\xC1\xA6\xB5\xE7\xC6\xF7", "gldq", 4160},
    {"sz002230", u"科大讯飞", "\xBF\xC6\xB4\xF3\xD1\xB6\xB7\xC9", "kdxf", 4875},
    {"sz000725", u"京东方Ａ", "\xBE\xA9\xB6\xAB\xB7\xBD\xA3\xC1", "jdfa", 421},
    {"sz300750", u"宁德时代", "\xC4\xFE\xB5\xC2\xCA\xB1\xB4\xFA", "ndsd", 26850},
    {"sz300059", u"东方财富", "\xB6\xAB\xB7\xBD\xB2\xC6\xB8\xBB", "dfcf", 2470},
    {"sz300760", u"迈瑞医疗", "\xC2\xF5\xC8\xF0\xD2\xBD\xC1\xC6", "mryl", 22800},
    {"sz300015", u"爱尔眼科", "\xB0\xAE\xB6\xFB\xD1\xDB\xBF\xC6", "aeyk", 1288},
    {"sz301269", u"华大九天", "\xBB\xAA\xB4\xF3\xBE\xC5\xCC\xEC", "hdjt", 11860},
    {"sh688981", u"中芯国际", "\xD6\xD0\xD0\xBE\xB9\xFA\xBC\xCA", "zxgj", 8640},
    {"sh688111", u"金山办公", "\xBD\xF0\xC9\xBD\xB0\xEC\xB9\xAB", "jsbg", 29800},
    {"sh688599", u"天合光能", "\xCC\xEC\xBA\xCF\xB9\xE2\xC4\xDC", "thgn", 1652},
    {"sh688041", u"海光信息", "\xBA\xA3\xB9\xE2\xD0\xC5\xCF\xA2", "hgxx", 15020},
    {"bj430047", u"诺思兰德", "\xC5\xB5\xCB\xBC\xC0\xBC\xB5\xC2", "nsld", 1420},
    {"bj830799", u"艾融软件", "\xB0\xAC\xC8\xDA\xC8\xED\xBC\xFE", "arrj", 3690},
    {"bj832982", u"锦波生物", "\xBD\xF5\xB2\xA8\xC9\xFA\xCE\xEF", "jbsw", 23800},
    {"bj920118", u"太湖远大", "\xCC\xAB\xBA\xFE\xD4\xB6\xB4\xF3", "thyd", 2460},
    {"sh000001", u"上证指数", "\xC9\xCF\xD6\xA4\xD6\xB8\xCA\xFD", "szzs", 336812, SimKind::Index},
    {"sz399001", u"深证成指", "\xC9\xEE\xD6\xA4\xB3\xC9\xD6\xB8", "szcz", 1052344, SimKind::Index},
    {"hk00700", u"腾讯控股", "\xCC\xDA\xD1\xB6\xBF\xD8\xB9\xC9", "txkg", 44280, SimKind::HongKong},
    {"hk09988", u"阿里巴巴-W", "\xB0\xA2\xC0\xEF\xB0\xCD\xB0\xCD" "-W", "albb", 13640, SimKind::HongKong},
    {"usAAPL", u"苹果", "\xC6\xBB\xB9\xFB", "pg", 27142, SimKind::US, "AAPL.OQ"},
    {"usTSLA", u"特斯拉", "\xCC\xD8\xCB\xB9\xC0\xAD", "tsl", 42110, SimKind::US, "TSLA.OQ"},
};
// clang-format on

}  // namespace

const std::vector<SimStock>& sim_stocks() {
    // The language runs this initializer once, even when several threads make the first call
    // together.
    static const std::vector<SimStock> stocks = [] {
        std::vector<SimStock> made;
        for (const Row& row : ROWS) {
            // Also filled by position, so the order must match SimStock's fields. The GBK bytes
            // are copied up to the literal's terminating zero without decoding: 贵州茅台 gives eight
            // bytes. Codes and pinyin are ASCII, which Latin-1 reads unchanged.
            made.push_back({QString::fromLatin1(row.code), QString::fromUtf16(row.name),
                            QByteArray(row.name_gbk), QString::fromLatin1(row.pinyin),
                            row.prev_close_cents, row.kind, QByteArray(row.symbol)});
        }
        return made;
    }();
    return stocks;
}
