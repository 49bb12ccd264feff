// The program's messages: the Japanese built in, read as Python's gettext
// module reads the same catalogue, and the values put in their places.
#include "messages/messages.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using namespace benri;

class TestMessages : public QObject
{
    Q_OBJECT
private slots:
    // Every message of the catalogue, as an outside reader of the MO format
    // finds it, is what the window shows.
    void japaneseAsPythonReadsIt()
    {
        // Runs python3 with gettext's own MO reader on the built catalogue and prints its entries
        // as one JSON object, with the empty key left out because in an MO file that entry holds
        // the catalogue header rather than a message.
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import gettext, json, sys\n"
                                     "t = gettext.GNUTranslations(open(sys.argv[1], 'rb'))\n"
                                     "print(json.dumps({k: v for k, v in t._catalog.items() if k}))\n"),
                      QStringLiteral(BENRI_JAPANESE_CATALOGUE)});
        // waitForFinished also returns false when python3 cannot be started, so a missing
        // interpreter fails here instead of yielding empty output.
        QVERIFY(python.waitForFinished(60000));
        QCOMPARE(python.exitCode(), 0);
        const QJsonObject catalogue = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
        // Unparsable or empty output gives an empty object, and the loop below would then check
        // nothing; more than 100 entries shows the catalogue was really read.
        QVERIFY(catalogue.size() > 100);
        for (auto entry = catalogue.begin(); entry != catalogue.end(); ++entry) {
            // Tr takes UTF-8 bytes as a C string, so the key is converted and kept alive in this
            // array for the whole call.
            const QByteArray english = entry.key().toUtf8();
            QCOMPARE(QString::fromUtf8(Tr(english.constData())), entry.value().toString());
        }
        // A message the catalogue lacks comes back unchanged.
        QCOMPARE(Tr("a message the catalogue does not have"), "a message the catalogue does not have");
    }

    void valuesInTheirPlaces_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("said");
        QTest::newRow("in order") << QByteArray("%s and %s") << QStringList{"a", "b"} << "a and b";
        QTest::newRow("by number") << QByteArray("%2$s before %1$s") << QStringList{"a", "b"} << "b before a";
        QTest::newRow("one twice") << QByteArray("%1$s, %1$s") << QStringList{"a"} << "a, a";
        QTest::newRow("percent sign") << QByteArray("100%% of %s") << QStringList{"it"} << "100% of it";
        // Inserted values are not scanned again, so marks inside a value stay as written.
        QTest::newRow("a value with marks") << QByteArray("[%s]") << QStringList{"%s %1$s %%"} << "[%s %1$s %%]";
        // Marks with no matching value become empty text: "a" + "|" + "" + "|" + "" gives "a||".
        QTest::newRow("fewer values") << QByteArray("%s|%s|%3$s") << QStringList{"a"} << "a||";
        // Only %s, %N$s and %% are marks; %d, %1x and a trailing % are copied as they stand.
        QTest::newRow("not a mark") << QByteArray("%d %1x %") << QStringList{"a"} << "%d %1x %";
        QTest::newRow("Japanese") << QByteArray("%1$s行目 %2$s文字目") << QStringList{"2", "5"} << "2行目 5文字目";
    }
    void valuesInTheirPlaces()
    {
        QFETCH(QByteArray, format);
        QFETCH(QStringList, values);
        QFETCH(QString, said);
        // Fill takes string_views, so this vector owns the bytes and must outlive the views built
        // from it.
        std::vector<std::string> utf8;
        for (const QString &value : values)
            utf8.push_back(value.toStdString());
        const std::vector<std::string_view> views(utf8.begin(), utf8.end());
        QCOMPARE(QString::fromStdString(Fill(format.constData(), views)), said);
    }
};

QTEST_GUILESS_MAIN(TestMessages)
#include "tst_messages.moc"
