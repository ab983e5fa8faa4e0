#include <QtTest>

#include "link/state/DeviceState.h"

#include <cstring>

namespace {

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
    setDeviceCounts(16, 24, 32, 48, 20);
    deviceState.deviceCapabilities[0] = 1;
    deviceState.allBindOn = 1;
    deviceState.multiviewCount = 5;
    deviceState.osdSupported = 1;
    for (quint32 p = 0; p < DeviceLimits::kPorts; ++p) {
        inputPort(p).inputType = p + 1;
        inputPort(p).bind = quint8(p % 2);
        outputPort(p).formatIndex = p + 1;
        outputPort(p).flags = 1;
    }
    deviceState.expandInputCard.inputNumber = 9;
    deviceState.audioCard.in7FeedOutputPort = 3;
    audioCrosspoint(6, 5) = 1;
    audioInput(0).volumeDb = -3.5f;
    audioInput(6).sensitivity = 8;
    audioOutput(5).mute = 1;
    for (quint32 e = 0; e < DeviceLimits::kMultiviewEntries; ++e)
        multiviewEntry(e).firstOutputPort = e;
    osdPort(false, 159).status = 2;
    osdPort(true, 0).text[0] = 'A';
    deviceState.deviceConfigState = 4;
    deviceState.deviceConfigBuffer[DeviceLimits::kDeviceConfigBytes - 1] = 0x55;
    deviceState.deviceConfigSize = 100;
    scenePollingGroup(9).setSeconds(60);
    wallLayout.wallRows = 2;
    wallLayout.wallColumns = 3;
    wallLayout.wallCellCount = 6;
    for (quint32 i = 0; i < DeviceLimits::kWallCells; ++i) {
        WallCellRecord &c = wallCell(i);
        c.cellRect = {1, 2, 3, 4};
        c.spliced = 1;
        c.singleExit = 1;
        c.singleExitFrame = {5, 6, 7, 8};
        c.spliceFrame = {9, 10, 11, 12};
        c.routedInput = 3;
        c.cellOutput = 150 - i % 100;
        c.bezelLeft = c.bezelRight = c.bezelTop = c.bezelBottom = 4;
        c.topLeftCell = 1;
        c.spliceRowPosition = c.spliceColumnPosition = c.spliceRows = c.spliceColumns = 2;
        c.syncLock = 1;
        c.screenAngle = 3;
    }
    for (quint32 o = 0; o < DeviceLimits::kPorts; ++o)
        routedInputOf(o) = 7;
    edidBuffer[0] = 0x00;
    edidBuffer[1] = 0xFF;
    edidReadBuffer[5] = 9;
    edidReadOffset = 0x40;
    edidWriteOffset = 0x50;
    edidReadBusy = 1;
    edidWriteBusy = 1;
    multiPanelOutputs[0] = 4;
    multiPanelCount = 1;
    multiPanelReplies = 1;
    multiPanelBusy = 1;
    deviceIdentified = 1;
    stopSyncRequested = 1;
    multiviewListFilled = 1;
    advancedWallMenu = 1;
}

} // namespace

class tst_DeviceState : public QObject
{
    Q_OBJECT

private slots:
    // Must run first: everything starts zero, counts included.
    void startsZero()
    {
        QCOMPARE(deviceState.inputCount, 0u);
        QCOMPARE(deviceState.outputCount, 0u);
        QCOMPARE(deviceState.sceneCount, 0u);
        QCOMPARE(multiviewEntry(0).cardType, 0u);
        QCOMPARE(wallCell(5).cellOutput, 0u);
        QVERIFY(allZero(&deviceState, sizeof deviceState));
        QVERIFY(!::anyOutputHasOsd());
    }

    void indexLimits_data()
    {
        QTest::addColumn<quint32>("got");
        QTest::addColumn<quint32>("expected");
        QTest::newRow("port 0") << portIndex(0) << 0u;
        QTest::newRow("port 159") << portIndex(159) << 159u;
        QTest::newRow("port 160") << portIndex(160) << 159u;
        QTest::newRow("port 200") << portIndex(200) << 159u;
        QTest::newRow("port max") << portIndex(0xFFFFFFFFu) << 159u;
        QTest::newRow("multiview 79") << multiviewIndex(79) << 79u;
        QTest::newRow("multiview 80") << multiviewIndex(80) << 79u;
        QTest::newRow("window 3") << windowIndex(3) << 3u;
        QTest::newRow("window 9") << windowIndex(9) << 3u;
        QTest::newRow("wall 160") << wallIndex(160) << 159u;
        QTest::newRow("OSD output 0") << osdIndex(true, 0) << 0u;
        QTest::newRow("OSD output 200") << osdIndex(true, 200) << 159u;
        QTest::newRow("OSD input 0") << osdIndex(false, 0) << 160u;
        QTest::newRow("OSD input 200") << osdIndex(false, 200) << 319u;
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
        QCOMPARE(&inputPort(200), &deviceState.inputPortStates[159]);
        QCOMPARE(&outputPort(160), &deviceState.outputPortStates[159]);
        QCOMPARE(&multiviewEntry(1000), &deviceState.multiviewTable[79]);
        QCOMPARE(&multiviewWindow(2, 9), &deviceState.multiviewTable[2].windows[3]);
        QCOMPARE(&osdPort(false, 999), &deviceState.osdPortStates[319]);
        QCOMPARE(&wallCell(500), &wallLayout.wallCells[159]);
        QCOMPARE(&routedInputOf(170), &routeTable[159]);
        QCOMPARE(&scenePollingGroup(10), &deviceState.scenePollingGroups[9]);
        QCOMPARE(&audioCrosspoint(9, 9), &deviceState.audioCard.audioMatrix[6 + 7 * 5]);
        QCOMPARE(&audioCrosspoint(1, 2), &deviceState.audioCard.audioMatrix[1 + 7 * 2]);
        QCOMPARE(&audioInput(7), &deviceState.audioCard.audioInputs[6]);
        QCOMPARE(&audioOutput(6), &deviceState.audioCard.audioOutputs[5]);
    }

    void counts_data()
    {
        QTest::addColumn<quint32>("ports");
        QTest::addColumn<quint32>("scenes");
        QTest::addColumn<quint32>("storedPorts");
        QTest::addColumn<quint32>("storedScenes");
        QTest::newRow("zero") << 0u << 0u << 0u << 0u;
        QTest::newRow("largest") << 160u << 30u << 160u << 30u;
        QTest::newRow("beyond") << 161u << 31u << 160u << 30u;
        QTest::newRow("byte max") << 255u << 255u << 160u << 30u;
    }

    void counts()
    {
        QFETCH(quint32, ports);
        QFETCH(quint32, scenes);
        QFETCH(quint32, storedPorts);
        QFETCH(quint32, storedScenes);
        setDeviceCounts(ports, ports, ports, ports, scenes);
        QCOMPARE(deviceState.inputCount, storedPorts);
        QCOMPARE(deviceState.outputCount, storedPorts);
        QCOMPARE(deviceState.maxInputCount, storedPorts);
        QCOMPARE(deviceState.maxOutputCount, storedPorts);
        QCOMPARE(deviceState.sceneCount, storedScenes);
    }

    void scenePollingLayout()
    {
        QCOMPARE(int(sizeof deviceState.scenePollingGroups), 340);
        ScenePollingGroup g = {};
        g.setSeconds(0x01020304);
        QCOMPARE(g.pollingSeconds[0], quint8(1));
        QCOMPARE(g.pollingSeconds[3], quint8(4));
        QCOMPARE(g.seconds(), 0x01020304u);
    }

    void resetDeviceStateClearsItsList()
    {
        fillEverything();
        resetDeviceState();
        QVERIFY(allZero(&deviceState, sizeof deviceState));
        QVERIFY(allZero(&wallLayout, sizeof wallLayout));
        QVERIFY(allZero(routeTable, sizeof routeTable));
        QCOMPARE(deviceIdentified, quint8(0));
        QCOMPARE(stopSyncRequested, quint8(0));
        QCOMPARE(multiviewListFilled, quint8(0));
        QCOMPARE(multiviewEntry(3).cardType, 0u); // not the free-entry default
        QCOMPARE(wallCell(7).cellOutput, 0u);
        // Not part of the device state:
        QCOMPARE(advancedWallMenu, quint8(1));
        QCOMPARE(edidBuffer[1], quint8(0xFF));
        QCOMPARE(edidReadBuffer[5], quint8(9));
        QCOMPARE(edidReadOffset, quint8(0x40));
        QCOMPARE(edidWriteOffset, quint8(0x50));
        QCOMPARE(edidReadBusy, quint8(1));
        QCOMPARE(edidWriteBusy, quint8(1));
        QCOMPARE(multiPanelCount, quint8(1));
        QCOMPARE(multiPanelBusy, quint8(1));
    }

    // A factory reset: the next identification counts as the first, the
    // tables stay until the read pass replaces them, Stop Sync stays pressed.
    void forgetIdentificationKeepsTheTables()
    {
        fillEverything();
        forgetIdentification();
        QCOMPARE(deviceIdentified, quint8(0));
        QCOMPARE(multiviewListFilled, quint8(0));
        QCOMPARE(stopSyncRequested, quint8(1));
        QCOMPARE(deviceState.inputCount, 16u);
        resetDeviceState();
        advancedWallMenu = 0;
    }

    void linkWentDownEndsTransfers()
    {
        fillEverything();
        linkWentDown();
        QCOMPARE(edidReadBusy, quint8(0));
        QCOMPARE(edidWriteBusy, quint8(0));
        QVERIFY(allZero(multiPanelOutputs, sizeof multiPanelOutputs));
        QCOMPARE(multiPanelCount, quint8(0));
        QCOMPARE(multiPanelReplies, quint8(0));
        QCOMPARE(multiPanelBusy, quint8(0));
        // The EDID image and the device state stay.
        QCOMPARE(edidBuffer[1], quint8(0xFF));
        QCOMPARE(deviceState.inputCount, 16u);
        QCOMPARE(deviceIdentified, quint8(1));
        resetDeviceState();
        advancedWallMenu = 0;
    }

    void resetWallCells()
    {
        fillEverything();
        ::resetWallCells();
        for (quint32 i = 0; i < DeviceLimits::kWallCells; ++i) {
            WallCellRecord expected;
            std::memset(static_cast<void *>(&expected), 0, sizeof expected);
            expected.cellOutput = i;
            QVERIFY2(std::memcmp(&expected, &wallLayout.wallCells[i], sizeof expected) == 0, qPrintable(QString::number(i)));
        }
        QCOMPARE(wallLayout.wallRows, 0u);
        QCOMPARE(wallLayout.wallColumns, 0u);
        QCOMPARE(wallLayout.wallCellCount, 0u);
        QCOMPARE(routeTable[0], 7u); // only the wall
        resetDeviceState();
    }

    void resetPortStates_data()
    {
        QTest::addColumn<bool>("input");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("cleared"); // -1: all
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
        ::resetPortStates(input, quint8(port));
        for (quint32 p = 0; p < DeviceLimits::kPorts; ++p) {
            const bool hit = cleared < 0 || int(p) == cleared;
            // The other side is never touched.
            QCOMPARE(input ? outputPort(p).formatIndex : inputPort(p).inputType, p + 1);
            if (input) {
                QCOMPARE(inputPort(p).inputType, hit ? 0u : p + 1);
                QCOMPARE(inputPort(p).bind, quint8(p % 2)); // binds survive
            } else {
                QCOMPARE(outputPort(p).formatIndex, hit ? 0u : p + 1);
                QCOMPARE(outputPort(p).flags, hit ? 0u : 1u);
            }
        }
        resetDeviceState();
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
        ::resetMultiviewTable(resetCount);
        for (quint32 e = 0; e < DeviceLimits::kMultiviewCards; ++e) {
            const MultiviewRecord &m = multiviewEntry(e);
            QCOMPARE(m.cardType, 255u);
            QCOMPARE(m.firstOutputPort, 255u);
            QCOMPARE(m.width, 3840u);
            QCOMPARE(m.height, 2160u);
            QCOMPARE(m.minWindowSize, 192u);
            QCOMPARE(m.windowCount, quint8(0));
            QCOMPARE(m.audioSource, quint8(0));
            for (quint32 k = 0; k < 4; ++k) {
                const MultiviewWindow &w = m.windows[k];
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
            QCOMPARE(multiviewEntry(e).firstOutputPort, e); // scratch half untouched
        QCOMPARE(deviceState.multiviewCount, resetCount ? 0u : 5u);
        resetDeviceState();
    }

    void resetAudio()
    {
        fillEverything();
        resetAudioStates(false);
        QVERIFY(allZero(deviceState.audioCard.audioOutputs, sizeof deviceState.audioCard.audioOutputs));
        QCOMPARE(audioInput(0).volumeDb, -3.5f);
        QCOMPARE(audioCrosspoint(6, 5), 1);
        QCOMPARE(multiviewEntry(3).firstOutputPort, 3u);
        resetAudioStates(true);
        QVERIFY(allZero(deviceState.audioCard.audioInputs, sizeof deviceState.audioCard.audioInputs));
        QCOMPARE(audioCrosspoint(6, 5), 1);
        resetAudioMatrix();
        QVERIFY(allZero(deviceState.audioCard.audioMatrix, sizeof deviceState.audioCard.audioMatrix));
        QCOMPARE(deviceState.audioCard.in7FeedOutputPort, 3u);
        resetDeviceState();
    }

    void copyMultiviewEntry_data()
    {
        QTest::addColumn<quint32>("dest");
        QTest::addColumn<quint32>("src");
        QTest::addColumn<bool>("copied");
        QTest::newRow("3 to 41") << 41u << 3u << true;
        QTest::newRow("79 to 0") << 0u << 79u << true;
        QTest::newRow("3 to 80") << 80u << 3u << false;
        QTest::newRow("80 to 3") << 3u << 80u << false;
    }

    void copyMultiviewEntry()
    {
        QFETCH(quint32, dest);
        QFETCH(quint32, src);
        QFETCH(bool, copied);
        fillEverything();
        multiviewEntry(src).windows[2].x = 1234;
        ::copyMultiviewEntry(dest, src);
        QCOMPARE(multiviewEntry(79).firstOutputPort, copied && dest == 79 ? src : 79u);
        if (copied) {
            QCOMPARE(multiviewEntry(dest).firstOutputPort, src);
            QCOMPARE(multiviewEntry(dest).windows[2].x, 1234u);
        } else {
            for (quint32 e = 0; e < 80; ++e)
                QCOMPARE(multiviewEntry(e).firstOutputPort, e);
        }
        resetDeviceState();
    }

    void multiPanelListIsBounded()
    {
        linkWentDown();
        for (quint32 i = 0; i < DeviceLimits::kMultiPanelOutputs; ++i)
            QVERIFY(appendMultiPanelOutput(quint8(i)));
        QVERIFY(!appendMultiPanelOutput(1));
        QCOMPARE(int(multiPanelCount), 160);
        QCOMPARE(multiPanelOutputs[159], quint8(159));
        linkWentDown();
        QCOMPARE(int(multiPanelCount), 0);
    }

    void anyOutputHasOsd()
    {
        resetDeviceState();
        outputPort(10).flags = OutputPortState::FlagCanShowOsd;
        QVERIFY(!::anyOutputHasOsd()); // outputCount 0
        setDeviceCounts(0, 10, 0, 10, 0);
        QVERIFY(!::anyOutputHasOsd()); // output 10 is beyond the count
        setDeviceCounts(0, 11, 0, 11, 0);
        QVERIFY(::anyOutputHasOsd());
        outputPort(10).flags = OutputPortState::FlagMultiview;
        QVERIFY(!::anyOutputHasOsd());
        deviceState.outputCount = 1000; // a count never set through setDeviceCounts
        outputPort(159).flags = 1;
        QVERIFY(::anyOutputHasOsd());
        resetDeviceState();
    }
};

QTEST_MAIN(tst_DeviceState)
#include "tst_device_state.moc"
