/*
 * Checks DataStore's value semantics with Qt Test: copies that detach on write, keys listed in
 * first-insertion order, reads through the const operator[] and value() that leave the store
 * unchanged, and a round trip through QVariant. Each slot builds its own store, so no state passes
 * from one slot to another.
 */
#include <datastore.h>

#include <QtTest>

using Dorn::DataStore;

class tst_DataStore final : public QObject
{
    Q_OBJECT

private slots:
    void copyThenWriteDetaches_data();
    void copyThenWriteDetaches();
    void keysKeepInsertionOrder();
    void readingDoesNotInsert();
    void travelsInAVariant();
};

using Write = std::function<void(DataStore &)>;
// Registers the std::function alias with the meta-type system so that QTest::addColumn and QFETCH
// can carry one write action per data row.
Q_DECLARE_METATYPE(Write)

void tst_DataStore::copyThenWriteDetaches_data()
{
    // Each row pairs a write applied to the copy with the keys and Name value the copy should have
    // afterwards; the original always starts as Name = amp, Width = 5.
    QTest::addColumn<Write>("write");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QVariant>("nameValue");

    QTest::newRow("assign through operator[]")
        << Write([](DataStore &s) { s[QStringLiteral("Name")] = QStringLiteral("changed"); })
        << QStringList{"Name", "Width"} << QVariant(QStringLiteral("changed"));
    QTest::newRow("insert a new key")
        << Write([](DataStore &s) { s[QStringLiteral("Height")] = 7; })
        << QStringList{"Name", "Width", "Height"} << QVariant(QStringLiteral("amp"));
    QTest::newRow("remove")
        << Write([](DataStore &s) { QVERIFY(s.remove(QStringLiteral("Name"))); })
        << QStringList{"Width"} << QVariant();
    QTest::newRow("clear")
        << Write([](DataStore &s) { s.clear(); })
        << QStringList() << QVariant();
}

void tst_DataStore::copyThenWriteDetaches()
{
    QFETCH(Write, write);
    QFETCH(QStringList, keys);
    QFETCH(QVariant, nameValue);

    DataStore original;
    original[QStringLiteral("Name")] = QStringLiteral("amp");
    original[QStringLiteral("Width")] = 5;
    // The copy starts equal to the original, and the checks after write(copy) prove the original
    // kept both keys and both values whichever write a row applies.
    DataStore copy = original;
    QCOMPARE(copy, original);

    write(copy);
    QCOMPARE(copy.keys(), keys);
    QCOMPARE(copy.value(QStringLiteral("Name")), nameValue);
    QCOMPARE(original.keys(), (QStringList{"Name", "Width"}));
    QCOMPARE(original.value(QStringLiteral("Name")), QVariant(QStringLiteral("amp")));
    QCOMPARE(original.value(QStringLiteral("Width")), QVariant(5));
    QVERIFY(copy != original);
}

void tst_DataStore::keysKeepInsertionOrder()
{
    DataStore store;
    const QStringList names = {"Zeta", "alpha", "Mid", "beta", "Alpha"};
    for (int i = 0; i < names.size(); ++i)
        store[names.at(i)] = i;
    // Mid was inserted third with value 2; writing 99 replaces the value without moving the key,
    // so keys() still equals names.
    store[QStringLiteral("Mid")] = 99; // rewriting keeps the first place
    QCOMPARE(store.keys(), names);
    QCOMPARE(store.count(), names.size());

    QVERIFY(store.remove(QStringLiteral("Mid")));
    // A second remove of the same key returns false rather than failing.
    QVERIFY(!store.remove(QStringLiteral("Mid")));
    QCOMPARE(store.keys(), (QStringList{"Zeta", "alpha", "beta", "Alpha"}));
    store[QStringLiteral("Mid")] = 1; // back in, now last
    QCOMPARE(store.keys(), (QStringList{"Zeta", "alpha", "beta", "Alpha", "Mid"}));
    // Alpha and alpha are distinct keys: Alpha, inserted fifth at index 4, holds 4.
    QCOMPARE(store.value(QStringLiteral("Alpha")), QVariant(4));
}

void tst_DataStore::readingDoesNotInsert()
{
    DataStore store;
    store[QStringLiteral("Name")] = QStringLiteral("amp");
    const DataStore &view = store;
    // Through the const reference, operator[] returns an invalid QVariant for a missing key
    // without adding it, and value() with a default returns that default, here 3.
    QCOMPARE(view[QStringLiteral("Missing")], QVariant());
    QCOMPARE(store.value(QStringLiteral("Missing"), 3), QVariant(3));
    QVERIFY(!store.contains(QStringLiteral("Missing")));
    QCOMPARE(store.keys(), QStringList{"Name"});

    // The writable operator[] is the one that inserts, with an invalid value.
    QVERIFY(!store[QStringLiteral("Added")].isValid());
    QVERIFY(store.contains(QStringLiteral("Added")));
    QCOMPARE(store.keys(), (QStringList{"Name", "Added"}));
}

void tst_DataStore::travelsInAVariant()
{
    DataStore store;
    store[QStringLiteral("Width")] = 5;
    const QVariant wrapped = QVariant::fromValue(store);
    store[QStringLiteral("Width")] = 6;
    // The variant holds the store as it was when wrapped, so the later write of 6 does not reach
    // it.
    const DataStore unwrapped = wrapped.value<DataStore>();
    QCOMPARE(unwrapped.value(QStringLiteral("Width")), QVariant(5));
    QCOMPARE(unwrapped.keys(), QStringList{"Width"});
}

QTEST_MAIN(tst_DataStore)
#include "tst_datastore.moc"
