// The compact path list of the folder analysis: every path comes back as
// stored, across its block boundaries too.
#include "ops/PathList.h"

#include <QtTest>

#include <string>

class TestPathList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pathsComeBackAsStored();
};

void TestPathList::pathsComeBackAsStored() {
    PathList list;
    std::vector<std::string> stored;
    // Enough to fill several blocks, none of whose paths may be cut at a
    // block's end; then one longer than a block, an empty one, and one after.
    for (int i = 0; i < 120000; ++i)
        stored.push_back("/media/u/写真/" + std::string(static_cast<size_t>(i % 97), 'x') +
                         std::to_string(i));
    stored.push_back(std::string(size_t(5) << 20, 'L'));
    stored.emplace_back();
    stored.emplace_back("/after/the/long/one");
    list.reserve(static_cast<qsizetype>(stored.size()));
    for (const std::string& s : stored)
        list.append(s);

    QCOMPARE(list.size(), static_cast<qsizetype>(stored.size()));
    qsizetype bytes = 0;
    for (size_t i = 0; i < stored.size(); ++i) {
        if (list.bytes(static_cast<qsizetype>(i)) != stored[i])
            QFAIL(qPrintable(QStringLiteral("path %1 differs").arg(i)));
        bytes += static_cast<qsizetype>(stored[i].size());
    }
    QCOMPARE(list.textBytes(), bytes);
    QCOMPARE(list.text(0), QStringLiteral("/media/u/写真/0"));
    // Out of order: backwards, and across the paths kept whole.
    for (size_t i = stored.size(); i-- > 0;) {
        if (i % 7 == 0 && list.bytes(static_cast<qsizetype>(i)) != stored[i])
            QFAIL(qPrintable(QStringLiteral("path %1 differs, read backwards").arg(i)));
    }
    for (const size_t i : {size_t(17), size_t(3), size_t(16), size_t(31), size_t(30)})
        QCOMPARE(list.bytes(static_cast<qsizetype>(i)), std::string_view(stored[i]));

    list.clear();
    QVERIFY(list.isEmpty());
    list.append("again");
    QCOMPARE(list.text(0), QStringLiteral("again"));
}

QTEST_GUILESS_MAIN(TestPathList)
#include "tst_pathlist.moc"
