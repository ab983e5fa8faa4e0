/*
 * Checks the functions that reset, limit and copy the device state kept in the record namespace.
 * That state is global and outlives a single test, so a test usually fills it with
 * fillEverything(), calls one function, and compares both what must be cleared and what must
 * survive. Qt Test runs the slots in declaration order, with a _data function supplying the rows
 * for the slot of the same name. The closing resetDeviceState() leaves the EDID and multi-panel
 * values behind, because that function does not cover them; a test that depends on those has to
 * clear them first.
 */
#include <QtTest>
#include "link/state/write/DeviceRecord.h"

#include "link/state/DeviceState.h"

#include <cstring>

namespace {

// Looks at the raw bytes, so padding inside a struct has to be zero as well as its members. A size
// of 0 passes, and a float holding negative zero would fail because its sign bit is set.
bool allZero(const void *p, size_t n)
{
    const auto *b = static_cast<const quint8 *>(p);
    for (size_t i = 0; i < n; ++i) {
        if (b[i])
            return false;
    }
    return true;
}

// Puts something non-zero into every area the resets are about.
void fillEverything()
{
    // All five numbers lie within the limits of 160 ports and 30 scenes, so they are stored
    // unchanged. Later tests rely on inputCount being exactly 16.
    record::setDeviceCounts(16, 24, 32, 48, 20);
    record::deviceState.deviceCapabilities[0] = 1;
    record::deviceState.allBindOn = 1;
    record::deviceState.multiviewCount = 5;
    record::deviceState.osdSupported = 1;
    for (quint32 p = 0; p < DeviceLimits::kPorts; ++p) {
        // Stores p + 1 rather than p, because port 0 would otherwise hold 0 and look as if it had
        // already been reset. resetPortStates() compares against the same formula.
        record::inputPort(p).inputType = p + 1;
        record::inputPort(p).bind = quint8(p % 2);
        record::outputPort(p).formatIndex = p + 1;
        record::outputPort(p).flags = 1;
    }
    record::deviceState.expandInputCard.inputNumber = 9;
    record::deviceState.audioCard.in7FeedOutputPort = 3;
    // The last cell of the crosspoint matrix: 6 + 7 * 5 = 41. A clear that stops short of the end
    // of the table leaves this one set.
    record::audioCrosspoint(6, 5) = 1;
    record::audioInput(0).volumeDb = -3.5f;
    record::audioInput(6).sensitivity = 8;
    record::audioOutput(5).mute = 1;
    // Giving an entry its own index as content lets the later tests see which entry was copied,
    // overwritten or left alone.
    for (quint32 e = 0; e < DeviceLimits::kMultiviewEntries; ++e)
        record::multiviewEntry(e).firstOutputPort = e;
    // With outputs in the first half of the OSD table and inputs in the second, these two calls
    // mark its last entry (159 + 160 = 319) and its first (0).
    record::osdPort(false, 159).status = 2;
    record::osdPort(true, 0).text[0] = 'A';
    record::deviceState.deviceConfigState = 4;
    record::deviceState.deviceConfigBuffer[DeviceLimits::kDeviceConfigBytes - 1] = 0x55;
    record::deviceState.deviceConfigSize = 100;
    record::scenePollingGroup(9).setSeconds(60);
    record::wallLayout.wallRows = 2;
    record::wallLayout.wallColumns = 3;
    record::wallLayout.wallCellCount = 6;
    for (quint32 i = 0; i < DeviceLimits::kWallCells; ++i) {
        WallCellRecord &c = record::wallCell(i);
        c.cellRect = {1, 2, 3, 4};
        c.spliced = 1;
        c.singleExit = 1;
        c.singleExitFrame = {5, 6, 7, 8};
        c.spliceFrame = {9, 10, 11, 12};
        c.routedInput = 3;
        // Runs from 150 down to 51, so it is never 0. It also differs from the cell's own index,
        // which resetWallCells() writes, except at cells 75 and 125, where the other fields still
        // show whether the cell was reset.
        c.cellOutput = 150 - i % 100;
        c.bezelLeft = c.bezelRight = c.bezelTop = c.bezelBottom = 4;
        c.topLeftCell = 1;
        c.spliceRowPosition = c.spliceColumnPosition = c.spliceRows = c.spliceColumns = 2;
        c.syncLock = 1;
        c.screenAngle = 3;
    }
    for (quint32 o = 0; o < DeviceLimits::kPorts; ++o)
        record::routedInputOf(o) = 7;
    record::edidBuffer[0] = 0x00;
    record::edidBuffer[1] = 0xFF;
    record::edidReadBuffer[5] = 9;
    record::edidReadOffset = 0x40;
    record::edidWriteOffset = 0x50;
    record::edidReadBusy = 1;
    record::edidWriteBusy = 1;
    record::multiPanelOutputs[0] = 4;
    record::multiPanelCount = 1;
    record::multiPanelReplies = 1;
    record::multiPanelBusy = 1;
    record::deviceIdentified = 1;
    record::stopSyncRequested = 1;
    record::multiviewListFilled = 1;
}

} // namespace

// The slots share the global record state, so moving one can change what the next one finds. A
// failed QCOMPARE or QVERIFY returns from the slot at once and skips its closing reset, which is
// why the tests prepare the values they need at their start.
class tst_DeviceState : public QObject
{
    Q_OBJECT

private slots:
    // Must run first: everything starts zero, counts included.
    void startsZero()
    {
        QCOMPARE(record::deviceState.inputCount, 0u);
        QCOMPARE(record::deviceState.outputCount, 0u);
        QCOMPARE(record::deviceState.sceneCount, 0u);
        QCOMPARE(record::multiviewEntry(0).cardType, 0u);
        QCOMPARE(record::wallCell(5).cellOutput, 0u);
        QVERIFY(allZero(&record::deviceState, sizeof record::deviceState));
        // The leading :: is required: inside this class the plain name finds the test slot
        // anyOutputHasOsd(), which returns nothing.
        QVERIFY(!::anyOutputHasOsd());
    }

    void indexLimits_data()
    {
        // Values streamed into a row must have exactly the column's type, hence the u suffixes and
        // the quint32 casts around limitSensitivity().
        QTest::addColumn<quint32>("got");
        QTest::addColumn<quint32>("expected");
        QTest::newRow("port 0") << portIndex(0) << 0u;
        QTest::newRow("port 159") << portIndex(159) << 159u;
        // An index past the end is limited to the last entry, not wrapped round: 160, 200 and the
        // largest quint32 all give 159.
        QTest::newRow("port 160") << portIndex(160) << 159u;
        QTest::newRow("port 200") << portIndex(200) << 159u;
        QTest::newRow("port max") << portIndex(0xFFFFFFFFu) << 159u;
        QTest::newRow("multiview 79") << multiviewIndex(79) << 79u;
        QTest::newRow("multiview 80") << multiviewIndex(80) << 79u;
        QTest::newRow("window 3") << windowIndex(3) << 3u;
        QTest::newRow("window 9") << windowIndex(9) << 3u;
        QTest::newRow("wall 160") << wallIndex(160) << 159u;
        QTest::newRow("OSD output 0") << osdIndex(true, 0) << 0u;
        // The port has to be limited before the half of the table is chosen. Output 200 becomes
        // 159; unlimited it would land at 200, among the inputs, which occupy 160 to 319. Input
        // 200 becomes 159 + 160 = 319.
        QTest::newRow("OSD output 200") << osdIndex(true, 200) << 159u;
        QTest::newRow("OSD input 0") << osdIndex(false, 0) << 160u;
        QTest::newRow("OSD input 200") << osdIndex(false, 200) << 319u;
        // The argument is signed, so the lower end needs its own limit: -1 gives 0, not a huge
        // unsigned number that would end up at 8.
        QTest::newRow("sensitivity -1") << quint32(limitSensitivity(-1)) << 0u;
        QTest::newRow("sensitivity 8") << quint32(limitSensitivity(8)) << 8u;
        QTest::newRow("sensitivity 9") << quint32(limitSensitivity(9)) << 8u;
    }

    void indexLimits()
    {
        QFETCH(quint32, got);
        QFETCH(quint32, expected);
        QCOMPARE(got, expected);
    }

    void accessorsStayInTables()
    {
        // Compares addresses, not contents, which proves that the accessors return references into
        // the tables. An index beyond the end is therefore an alias of the last entry: writing
        // through inputPort(200) changes port 159.
        QCOMPARE(&record::inputPort(200), &record::deviceState.inputPortStates[159]);
        QCOMPARE(&record::outputPort(160), &record::deviceState.outputPortStates[159]);
        QCOMPARE(&record::multiviewEntry(1000), &record::deviceState.multiviewTable[79]);
        QCOMPARE(&record::multiviewWindow(2, 9), &record::deviceState.multiviewTable[2].windows[3]);
        QCOMPARE(&record::osdPort(false, 999), &record::deviceState.osdPortStates[319]);
        QCOMPARE(&record::wallCell(500), &record::wallLayout.wallCells[159]);
        QCOMPARE(&record::routedInputOf(170), &record::routeTable[159]);
        QCOMPARE(&record::scenePollingGroup(10), &record::deviceState.scenePollingGroups[9]);
        // Both coordinates are out of range here, and the result is the last cell, 6 + 7 * 5 = 41.
        // The next line fixes the layout, with the first argument running fastest: (1, 2) is cell
        // 1 + 7 * 2 = 15.
        QCOMPARE(&record::audioCrosspoint(9, 9), &record::deviceState.audioCard.audioMatrix[6 + 7 * 5]);
        QCOMPARE(&record::audioCrosspoint(1, 2), &record::deviceState.audioCard.audioMatrix[1 + 7 * 2]);
        QCOMPARE(&record::audioInput(7), &record::deviceState.audioCard.audioInputs[6]);
        QCOMPARE(&record::audioOutput(6), &record::deviceState.audioCard.audioOutputs[5]);
    }

    void counts_data()
    {
        QTest::addColumn<quint32>("ports");
        QTest::addColumn<quint32>("scenes");
        QTest::addColumn<quint32>("storedPorts");
        QTest::addColumn<quint32>("storedScenes");
        QTest::newRow("zero") << 0u << 0u << 0u << 0u;
        QTest::newRow("largest") << 160u << 30u << 160u << 30u;
        // Counts are limited to the table size, one more than the last valid index: 161 ports
        // become 160, while index 160 becomes 159. Scenes stop at 30.
        QTest::newRow("beyond") << 161u << 31u << 160u << 30u;
        QTest::newRow("byte max") << 255u << 255u << 160u << 30u;
    }

    void counts()
    {
        QFETCH(quint32, ports);
        QFETCH(quint32, scenes);
        QFETCH(quint32, storedPorts);
        QFETCH(quint32, storedScenes);
        // The same number goes into all four port counts, so this test cannot tell swapped
        // arguments apart; anyOutputHasOsd() covers the position of the output count. The counts
        // stay set afterwards.
        record::setDeviceCounts(ports, ports, ports, ports, scenes);
        QCOMPARE(record::deviceState.inputCount, storedPorts);
        QCOMPARE(record::deviceState.outputCount, storedPorts);
        QCOMPARE(record::deviceState.maxInputCount, storedPorts);
        QCOMPARE(record::deviceState.maxOutputCount, storedPorts);
        QCOMPARE(record::deviceState.sceneCount, storedScenes);
    }

    void scenePollingLayout()
    {
        // Pins the total size of the table, so a new member or added padding in ScenePollingGroup
        // shows up here.
        QCOMPARE(int(sizeof record::deviceState.scenePollingGroups), 340);
        ScenePollingGroup g = {};
        // Four different bytes make the order visible: the most significant one is stored first,
        // whatever the byte order of the host, and seconds() has to reassemble them the same way.
        g.setSeconds(0x01020304);
        QCOMPARE(g.pollingSeconds[0], quint8(1));
        QCOMPARE(g.pollingSeconds[3], quint8(4));
        QCOMPARE(g.seconds(), 0x01020304u);
    }

    void resetDeviceStateClearsItsList()
    {
        fillEverything();
        record::resetDeviceState();
        QVERIFY(allZero(&record::deviceState, sizeof record::deviceState));
        // The wall layout and the route table are objects of their own beside deviceState, so
        // clearing deviceState alone would not pass.
        QVERIFY(allZero(&record::wallLayout, sizeof record::wallLayout));
        QVERIFY(allZero(record::routeTable, sizeof record::routeTable));
        QCOMPARE(record::deviceIdentified, quint8(0));
        QCOMPARE(record::stopSyncRequested, quint8(0));
        QCOMPARE(record::multiviewListFilled, quint8(0));
        QCOMPARE(record::multiviewEntry(3).cardType, 0u); // not the free-entry default
        QCOMPARE(record::wallCell(7).cellOutput, 0u);
        // Not part of the device state:
        QCOMPARE(record::edidBuffer[1], quint8(0xFF));
        QCOMPARE(record::edidReadBuffer[5], quint8(9));
        QCOMPARE(record::edidReadOffset, quint8(0x40));
        QCOMPARE(record::edidWriteOffset, quint8(0x50));
        QCOMPARE(record::edidReadBusy, quint8(1));
        QCOMPARE(record::edidWriteBusy, quint8(1));
        QCOMPARE(record::multiPanelCount, quint8(1));
        QCOMPARE(record::multiPanelBusy, quint8(1));
    }

    // A factory reset: the next identification counts as the first, the
    // tables stay until the read pass replaces them, Stop Sync stays pressed.
    void forgetIdentificationKeepsTheTables()
    {
        fillEverything();
        record::forgetIdentification();
        QCOMPARE(record::deviceIdentified, quint8(0));
        QCOMPARE(record::multiviewListFilled, quint8(0));
        QCOMPARE(record::stopSyncRequested, quint8(1));
        QCOMPARE(record::deviceState.inputCount, 16u);
        // Also clears stopSyncRequested, which forgetIdentification() leaves at 1 and which would
        // otherwise carry over into the following tests.
        record::resetDeviceState();
    }

    void linkWentDownEndsTransfers()
    {
        fillEverything();
        record::linkWentDown();
        // Both busy flags have to drop with the link, while deviceIdentified stays 1: losing the
        // link ends running transfers but does not forget the device.
        QCOMPARE(record::edidReadBusy, quint8(0));
        QCOMPARE(record::edidWriteBusy, quint8(0));
        QVERIFY(allZero(record::multiPanelOutputs, sizeof record::multiPanelOutputs));
        QCOMPARE(record::multiPanelCount, quint8(0));
        QCOMPARE(record::multiPanelReplies, quint8(0));
        QCOMPARE(record::multiPanelBusy, quint8(0));
        // The EDID image and the device state stay.
        QCOMPARE(record::edidBuffer[1], quint8(0xFF));
        QCOMPARE(record::deviceState.inputCount, 16u);
        QCOMPARE(record::deviceIdentified, quint8(1));
        record::resetDeviceState();
    }

    void resetWallCells()
    {
        fillEverything();
        record::resetWallCells();
        for (quint32 i = 0; i < DeviceLimits::kWallCells; ++i) {
            WallCellRecord expected;
            // memcmp() below also compares padding, so the whole object is zeroed first;
            // initialising only the members could leave stray bytes and a false mismatch.
            std::memset(static_cast<void *>(&expected), 0, sizeof expected);
            // After this reset a cell shows the output of its own number, cell 7 output 7, unlike
            // resetDeviceState(), which leaves 0 everywhere.
            expected.cellOutput = i;
            QVERIFY2(std::memcmp(&expected, &record::wallLayout.wallCells[i], sizeof expected) == 0, qPrintable(QString::number(i)));
        }
        QCOMPARE(record::wallLayout.wallRows, 0u);
        QCOMPARE(record::wallLayout.wallColumns, 0u);
        QCOMPARE(record::wallLayout.wallCellCount, 0u);
        QCOMPARE(record::routeTable[0], 7u); // only the wall
        record::resetDeviceState();
    }

    void resetPortStates_data()
    {
        QTest::addColumn<bool>("input");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("cleared"); // -1: all
        // 255 is the value for all ports and has to be recognised before the index is limited;
        // otherwise it would clear port 159 alone. 254 has no such meaning and is limited to 159
        // like 200.
        QTest::newRow("all inputs") << true << 255 << -1;
        QTest::newRow("all outputs") << false << 255 << -1;
        QTest::newRow("output 7") << false << 7 << 7;
        QTest::newRow("input 7") << true << 7 << 7;
        QTest::newRow("input 200 is 159") << true << 200 << 159;
        QTest::newRow("output 254 is 159") << false << 254 << 159;
    }

    void resetPortStates()
    {
        QFETCH(bool, input);
        QFETCH(int, port);
        QFETCH(int, cleared);
        fillEverything();
        record::resetPortStates(input, quint8(port));
        for (quint32 p = 0; p < DeviceLimits::kPorts; ++p) {
            // For the row with port 200, cleared is 159, so only p = 159 is expected to be zero
            // and port 158 must still hold 159.
            const bool hit = cleared < 0 || int(p) == cleared;
            // The other side is never touched.
            QCOMPARE(input ? record::outputPort(p).formatIndex : record::inputPort(p).inputType, p + 1);
            if (input) {
                QCOMPARE(record::inputPort(p).inputType, hit ? 0u : p + 1);
                QCOMPARE(record::inputPort(p).bind, quint8(p % 2)); // binds survive
            } else {
                QCOMPARE(record::outputPort(p).formatIndex, hit ? 0u : p + 1);
                QCOMPARE(record::outputPort(p).flags, hit ? 0u : 1u);
            }
        }
        record::resetDeviceState();
    }

    void resetMultiviewTable_data()
    {
        QTest::addColumn<bool>("resetCount");
        QTest::newRow("keep count") << false;
        QTest::newRow("reset count") << true;
    }

    void resetMultiviewTable()
    {
        QFETCH(bool, resetCount);
        fillEverything();
        record::resetMultiviewTable(resetCount);
        // Covers the card entries only. A free entry is not all zero: it carries 255 as type and
        // first output, so these defaults have to be written one by one, not with a plain clear.
        for (quint32 e = 0; e < DeviceLimits::kMultiviewCards; ++e) {
            const MultiviewRecord &m = record::multiviewEntry(e);
            QCOMPARE(m.cardType, 255u);
            QCOMPARE(m.firstOutputPort, 255u);
            QCOMPARE(m.width, 3840u);
            QCOMPARE(m.height, 2160u);
            QCOMPARE(m.minWindowSize, 192u);
            QCOMPARE(m.windowCount, quint8(0));
            QCOMPARE(m.audioSource, quint8(0));
            for (quint32 k = 0; k < 4; ++k) {
                const MultiviewWindow &w = m.windows[k];
                // Windows are numbered and stacked by their position in the entry, so window 2
                // gets id 2 and layer 2.
                QCOMPARE(w.id, quint8(k));
                QCOMPARE(w.layer, quint8(k));
                QCOMPARE(w.status, quint8(0));
                QCOMPARE(w.x + w.y + w.width + w.height, 0u);
                QCOMPARE(w.cropX + w.cropY, 0);
                QCOMPARE(w.cropWidth, quint8(100));
                QCOMPARE(w.cropHeight, quint8(100));
            }
        }
        for (quint32 e = 40; e < 80; ++e)
            QCOMPARE(record::multiviewEntry(e).firstOutputPort, e); // scratch half untouched
        // fillEverything() set the count to 5, so that value shows that clearing the entries
        // leaves the count alone unless the caller asks for it.
        QCOMPARE(record::deviceState.multiviewCount, resetCount ? 0u : 5u);
        record::resetDeviceState();
    }

    void resetAudio()
    {
        fillEverything();
        // The flag picks one side: false clears the outputs, true the inputs. Both calls work on
        // the same filled state, so the inputs have to be checked between them.
        record::resetAudioStates(false);
        QVERIFY(allZero(record::deviceState.audioCard.audioOutputs, sizeof record::deviceState.audioCard.audioOutputs));
        QCOMPARE(record::audioInput(0).volumeDb, -3.5f);
        QCOMPARE(record::audioCrosspoint(6, 5), 1);
        QCOMPARE(record::multiviewEntry(3).firstOutputPort, 3u);
        record::resetAudioStates(true);
        QVERIFY(allZero(record::deviceState.audioCard.audioInputs, sizeof record::deviceState.audioCard.audioInputs));
        QCOMPARE(record::audioCrosspoint(6, 5), 1);
        record::resetAudioMatrix();
        QVERIFY(allZero(record::deviceState.audioCard.audioMatrix, sizeof record::deviceState.audioCard.audioMatrix));
        // The feed port lies in the same audioCard struct as the matrix but belongs to none of the
        // three clears, so it keeps its 3.
        QCOMPARE(record::deviceState.audioCard.in7FeedOutputPort, 3u);
        record::resetDeviceState();
    }

    void copyMultiviewEntry_data()
    {
        QTest::addColumn<quint32>("dest");
        QTest::addColumn<quint32>("src");
        QTest::addColumn<bool>("copied");
        QTest::newRow("3 to 41") << 41u << 3u << true;
        QTest::newRow("79 to 0") << 0u << 79u << true;
        // Unlike the accessors, the copy refuses an index beyond the table. Limiting it would turn
        // 3 to 80 into 3 to 79 and overwrite a valid entry.
        QTest::newRow("3 to 80") << 80u << 3u << false;
        QTest::newRow("80 to 3") << 3u << 80u << false;
    }

    void copyMultiviewEntry()
    {
        QFETCH(quint32, dest);
        QFETCH(quint32, src);
        QFETCH(bool, copied);
        fillEverything();
        // Marks a nested window to show that the whole entry is copied, not just its top-level
        // fields. In the row with source 80 the accessor limits the index, so the mark goes into
        // entry 79.
        record::multiviewEntry(src).windows[2].x = 1234;
        record::copyMultiviewEntry(dest, src);
        QCOMPARE(record::multiviewEntry(79).firstOutputPort, copied && dest == 79 ? src : 79u);
        if (copied) {
            QCOMPARE(record::multiviewEntry(dest).firstOutputPort, src);
            QCOMPARE(record::multiviewEntry(dest).windows[2].x, 1234u);
        } else {
            // After a refused copy the whole table is scanned, since a limited index would have
            // changed entry 79 or, for 80 to 3, put 79 into entry 3.
            for (quint32 e = 0; e < 80; ++e)
                QCOMPARE(record::multiviewEntry(e).firstOutputPort, e);
        }
        record::resetDeviceState();
    }

    void multiPanelListIsBounded()
    {
        // Empties the list first: earlier tests leave one output in it through fillEverything(),
        // and resetDeviceState() does not remove it. With that leftover the last append of the
        // loop would fail.
        record::linkWentDown();
        for (quint32 i = 0; i < DeviceLimits::kMultiPanelOutputs; ++i)
            QVERIFY(record::appendMultiPanelOutput(quint8(i)));
        // The refused append must leave the count at 160 and the last element at 159, not replace
        // it with 1.
        QVERIFY(!record::appendMultiPanelOutput(1));
        QCOMPARE(int(record::multiPanelCount), 160);
        QCOMPARE(record::multiPanelOutputs[159], quint8(159));
        record::linkWentDown();
        QCOMPARE(int(record::multiPanelCount), 0);
    }

    void anyOutputHasOsd()
    {
        record::resetDeviceState();
        // Output 10 needs a count of at least 11 to be looked at, which the counts of 0, 10 and 11
        // below step through.
        record::outputPort(10).flags = OutputPortState::FlagCanShowOsd;
        QVERIFY(!::anyOutputHasOsd()); // outputCount 0
        record::setDeviceCounts(0, 10, 0, 10, 0);
        QVERIFY(!::anyOutputHasOsd()); // output 10 is beyond the count
        record::setDeviceCounts(0, 11, 0, 11, 0);
        QVERIFY(::anyOutputHasOsd());
        record::outputPort(10).flags = OutputPortState::FlagMultiview;
        QVERIFY(!::anyOutputHasOsd());
        record::deviceState.outputCount = 1000; // a count never set through setDeviceCounts
        // Only the last entry carries the flag now, so the scan has to reach 159 and still stop at
        // the end of the table although the count says 1000.
        record::outputPort(159).flags = 1;
        QVERIFY(::anyOutputHasOsd());
        record::resetDeviceState();
    }
};

// Q_OBJECT is used in a .cpp file, so the moc output has to be included below the class for the
// test to link.
QTEST_MAIN(tst_DeviceState)
#include "tst_device_state.moc"
