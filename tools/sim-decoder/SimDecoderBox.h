#pragma once
// SimDecoderBox: a simulated decoder box for tests and manual trials. It
// answers the discovery search on the multicast group 239.1.0.0:8803 and on
// broadcast port 8805, the attribute queries and setting requests that
// follow, the network-setting message on port 7000 and the JSON commands on
// UDP port 6004. Written from the message layouts, not from the program's
// own protocol code. Everything it receives is recorded; the accessors lock,
// so a test may read them from another thread.

#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QStringList>

class QUdpSocket;

class SimDecoderBox : public QObject
{
    Q_OBJECT
public:
    struct Config
    {
        QString ip;                                  // the box's own address (required)
        QString mac = QStringLiteral("00:1A:2B:3C:4D:5E");
        QString mask = QStringLiteral("255.255.255.0");
        QString gateway = QStringLiteral("0.0.0.0");
        QString name = QStringLiteral("N/A");
        quint32 devType = 3;
        quint8 devModel = 1;
        quint8 linkSpeed = 3;                        // 1000M
        quint32 voWidth = 1920, voHeight = 1080, voRate = 60;
        int bitrate = 2000;
        int encWidth = 1280, encHeight = 720, encFps = 50;
        int viWidth = 1920, viHeight = 1080, viFps = 60;
        QStringList cameraUrls;                      // setrtspconfig adds, deletertspconfig removes
        bool answerSearch = true;
        bool answerVoAttr = true;
    };
    struct Datagram
    {
        quint16 port = 0;     // the box's port it arrived on
        QByteArray payload;
        QString from;
        quint16 fromPort = 0;
    };
    // What the network-setting message asked for.
    struct NetworkRequest
    {
        QString ip, gateway, mask, mac, further;
    };

    explicit SimDecoderBox(const Config &config, QObject *parent = nullptr);
    ~SimDecoderBox() override;

    // Binds every socket; false (with the reason) when one cannot be bound.
    bool start(QString *why = nullptr);

    // Back to the settings it was made with (what a factory reset does).
    void reset();
    // A box that stays silent on searches (still answers everything else).
    void setAnswerSearch(bool on);

    QList<Datagram> received() const;
    QList<QJsonObject> jsonReceived() const;
    QList<NetworkRequest> networkRequests() const;
    Config state() const;
    int searchesAnswered() const;

private:
    void readSocket(QUdpSocket *socket, quint16 port);
    void handleBinary(const QByteArray &d, quint16 port);
    void handleJson(const QByteArray &d, const QHostAddress &from, quint16 fromPort);
    void answer(const QByteArray &message, quint16 port);
    bool addressedToMe(const QByteArray &d, int ipAt, int ipWidth, int macAt, int macWidth) const;
    QByteArray searchReply() const;

    mutable QMutex mutex_;
    Config initial_;
    Config cfg_;
    QList<Datagram> received_;
    QList<QJsonObject> json_;
    QList<NetworkRequest> network_;
    int searches_ = 0;

    QUdpSocket *multicast_ = nullptr;
    QUdpSocket *broadcast_ = nullptr;
    QUdpSocket *setting_ = nullptr;
    QUdpSocket *jsonSocket_ = nullptr;
    QUdpSocket *out_ = nullptr;
};
