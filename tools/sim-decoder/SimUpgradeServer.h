#pragma once
// SimUpgradeServer: the firmware upgrade side of a simulated decoder box
// (TCP, port 9716 on a real box). Every message starts with a 20-byte head of
// five little-endian u32 words (version, type, 0, length of the body, result);
// every answer is such a head alone.
//
//   0x8906 query version  -> answer version word = the box's protocol
//   0x8900 start upgrade  -> body u32 module count (protocol 0x10000) or the
//                            108-byte image head (0x20000); answer result
//                            = config.startResult
//   0x8902 module segment -> version 0x10000, body 10775 (0x10000) or 10779
//                            bytes: module index u8, 512 descriptive bytes,
//                            u32 module size, [u32 extra word: 0x20000 only],
//                            u32 segment count, u32 segment index, u32 data
//                            bytes, u16 last flag, u32 CRC, 10240 data bytes;
//                            answer result 0, or 5 when the CRC is wrong
//
// The CRC starts at 0x8899 and uses the reflected table of 0xEDB88320 with no
// final XOR. Faults are set per server: a CRC error, a refused segment, a
// dropped connection (closed, or reset), silence, an answer of the wrong type
// or one followed by stray bytes, at the version query, the start message or
// a chosen segment. Every message is checked against the layout above and
// recorded; what is wrong in it goes to `problems`.
//
// Create and use it in one thread; record() locks and may be called from any
// thread.

#include <QByteArray>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QVector>

class QTcpServer;
class QTcpSocket;

namespace sim {

struct SimUpgradeConfig {
    // WrongType answers with the type of another message, TrailingBytes
    // sends four stray bytes after the answer head, OtherHeaderWords fills
    // every word but the one that counts (the version word of the version
    // answer, else the result word) with other values (the length word says
    // 4, with nothing after the head), ShortAnswer sends only the first 12
    // bytes of the head and then nothing more.
    enum class Fault { None, CrcError, RefuseSegment, DropConnection, ResetConnection, Silent, WrongType,
                       TrailingBytes, OtherHeaderWords, ShortAnswer };
    enum class Stage { Query, Start, Segment };

    quint32 protocolVersion = 0x20000;   // answer to the version query
    quint32 startResult = 0;             // answer to the start message
    Fault fault = Fault::None;
    Stage faultStage = Stage::Segment;
    int faultSegment = 0;                // counted from 0 over the whole image
    quint32 refuseResult = 10;           // result of a refused segment
    bool keepData = true;                // keep the module bytes (else only their hash)
};

struct SimUpgradeSegment {
    int module = 0;
    quint32 moduleSize = 0;
    quint32 extraWord = 0;
    quint32 count = 0;
    quint32 index = 0;
    quint32 bytes = 0;
    quint16 last = 0;
    bool crcOk = false;
    quint32 answered = 0;                // result sent back
};

struct SimUpgradeModule {
    QByteArray description;              // 512 bytes as received
    quint32 size = 0;
    quint32 extraWord = 0;
    qint64 received = 0;
    QByteArray data;                     // when keepData
};

struct SimUpgradeRecord {
    int connections = 0;
    int versionQueries = 0;
    int startMessages = 0;
    quint32 startVersion = 0;
    QByteArray startBody;
    QVector<SimUpgradeSegment> segments;
    QVector<SimUpgradeModule> modules;
    QByteArray dataSha256;               // of every module's data in order, once complete
    bool complete = false;               // the last segment of the last module was accepted
    QStringList problems;                // layout errors seen in the messages
};

class SimUpgradeServer : public QObject {
    Q_OBJECT
public:
    explicit SimUpgradeServer(const SimUpgradeConfig &config = SimUpgradeConfig(), QObject *parent = nullptr);
    ~SimUpgradeServer() override;

    bool listen(const QHostAddress &address = QHostAddress::AnyIPv4, quint16 port = 9716);
    quint16 port() const;
    void setConfig(const SimUpgradeConfig &config);

    SimUpgradeRecord record() const;
    void clearRecord();

signals:
    void messageReceived(quint32 type);
    void upgradeComplete();

private:
    struct Session;
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    // Handles one whole message; false closes the connection.
    bool handle(QTcpSocket *socket, Session &session, const QByteArray &head, const QByteArray &body);
    void answer(QTcpSocket *socket, quint32 version, quint32 type, quint32 result);
    bool faultHere(SimUpgradeConfig::Stage stage, int segment = -1) const;

    SimUpgradeConfig config_;
    QTcpServer *server_ = nullptr;
    QVector<Session *> sessions_;
    mutable QMutex mutex_;
    SimUpgradeRecord record_;
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    int segmentsSeen_ = 0;
    SimUpgradeConfig::Fault mangleNext_ = SimUpgradeConfig::Fault::None; // for the next answer
};

// CRC of segment data as the box computes it (bytewise).
quint32 simUpgradeCrc(const QByteArray &data);

} // namespace sim
