// The address change's tests, in their order, and the two address bytes.
#include "codec/address_change.h"

#include <QtTest>

using namespace zpv;

Q_DECLARE_METATYPE(zpv::AddressRefusal)

class TestAddressChange : public QObject
{
    Q_OBJECT

private slots:
    void check_data();
    void check();
};

void TestAddressChange::check_data()
{
    QTest::addColumn<QByteArray>("oldText");
    QTest::addColumn<QByteArray>("newText");
    QTest::addColumn<AddressRefusal>("refusal");
    QTest::addColumn<int>("oldAddress");
    QTest::addColumn<int>("newAddress");

    const auto ok = [](const char *o, const char *n, int oldAddress, int newAddress) {
        QTest::addRow("\"%s\" -> \"%s\"", o, n) << QByteArray(o) << QByteArray(n) << AddressRefusal::None << oldAddress
                                                << newAddress;
    };
    const auto no = [](const char *o, const char *n, AddressRefusal why, const char *name) {
        QTest::addRow("\"%s\" -> \"%s\" refused: %s", o, n, name) << QByteArray(o) << QByteArray(n) << why << 0 << 0;
    };

    ok("1", "2", 1, 2);
    ok(" 1 ", "\t2", 1, 2);
    ok("1", "250", 1, 250); // the new address may be 250
    ok("1", "250.7", 1, 250);
    ok("1", "2.9", 1, 2);   // rounded down, not to nearest
    ok("1.9", "3", 1, 3);
    ok("251", "1", 251, 1); // the old address has no upper limit of its own
    ok("255", "1", 255, 1);
    ok("255.9", "1", 255, 1);
    ok("1e2", "1", 100, 1);

    // The numeric tests come first, the old box before the new one.
    no("abc", "2", AddressRefusal::OldNotNumeric, "old not numeric");
    no("", "2", AddressRefusal::OldNotNumeric, "old empty");
    no("3", "", AddressRefusal::NewNotNumeric, "new empty");
    no("3", "x", AddressRefusal::NewNotNumeric, "new not numeric");
    no("abc", "", AddressRefusal::OldNotNumeric, "both wrong");
    // Then a zero address on either side (after rounding down).
    no("0", "2", AddressRefusal::ZeroAddress, "old 0");
    no("0.5", "2", AddressRefusal::ZeroAddress, "old rounds to 0");
    no("-0", "2", AddressRefusal::ZeroAddress, "old -0");
    no("1", "0", AddressRefusal::ZeroAddress, "new 0");
    no("1", "0.9", AddressRefusal::ZeroAddress, "new rounds to 0");
    // A plain decimal far below the smallest double is still a number, and rounds down to 0.
    QTest::newRow("new tiny plain decimal refused: ZeroAddress")
        << QByteArray("1") << QByteArray("0." + QByteArray(400, '0') + "1") << AddressRefusal::ZeroAddress << 0 << 0;
    no("0", "300", AddressRefusal::ZeroAddress, "zero before the upper limit");
    no("0", "-1", AddressRefusal::ZeroAddress, "zero before the negative test");
    // Then the new address's upper limit.
    no("1", "251", AddressRefusal::NewAbove250, "new 251");
    no("1", "300", AddressRefusal::NewAbove250, "new 300");
    no("256", "251", AddressRefusal::NewAbove250, "upper limit before the old byte range");
    // Finally what cannot be stored in a byte.
    no("256", "2", AddressRefusal::OldOutOfRange, "old 256");
    no("-1", "2", AddressRefusal::OldOutOfRange, "old -1");
    no("-0.5", "2", AddressRefusal::OldOutOfRange, "old rounds down to -1");
    no("1e300", "2", AddressRefusal::OldOutOfRange, "old huge");
    no("1", "-1", AddressRefusal::NewNegative, "new -1");
    no("1", "-0.5", AddressRefusal::NewNegative, "new rounds down to -1");
    no("256", "-1", AddressRefusal::OldOutOfRange, "old range before new sign");
}

void TestAddressChange::check()
{
    QFETCH(QByteArray, oldText);
    QFETCH(QByteArray, newText);
    QFETCH(AddressRefusal, refusal);
    QFETCH(int, oldAddress);
    QFETCH(int, newAddress);

    const AddressChange c = checkAddressChange(std::string_view(oldText.constData(), oldText.size()),
                                               std::string_view(newText.constData(), newText.size()));
    QCOMPARE(c.refusal, refusal);
    if (refusal == AddressRefusal::None) {
        QCOMPARE(int(c.oldAddress), oldAddress);
        QCOMPARE(int(c.newAddress), newAddress);
    }
}

QTEST_APPLESS_MAIN(TestAddressChange)
#include "test_address_change.moc"
