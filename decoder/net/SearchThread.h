#pragma once

// Finds the decoder boxes and carries the preview page's control requests to
// them. The sockets and their bounded readers live in the GUI thread; a
// hand-off worker in a thread of its own passes the discovered boxes to the
// page one by one and ends about four seconds after the last reply, while
// the sockets stay open for the requests and answers that follow.

#include "decoder/protocol/BoxMessages.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

#include <atomic>
#include <memory>

class CountLog;
class QUdpSocket;

// What the GUI thread and the hand-off worker share.
struct SearchHandoffState
{
    std::atomic<int> running{0};
    QMutex mutex;
    QWaitCondition wake;
    QList<SearchNode> queue; // guarded by mutex
};

// The hand-off loop: one object per search, in its own thread, deleted when
// that thread finishes.
class SearchHandoff : public QObject
{
    Q_OBJECT
public:
    explicit SearchHandoff(std::shared_ptr<SearchHandoffState> state) : state_(std::move(state)) {}

public slots:
    void run();

signals:
    void nodeReady(const SearchNode &node);
    void loopEnded();

private:
    std::shared_ptr<SearchHandoffState> state_;
};

class SearchThread : public QObject
{
    Q_OBJECT
public:
    // A LAN holds a few dozen boxes; any host can answer a search, so what
    // one search hands over is bounded: each box once per kind of socket.
    static constexpr int kMaxBoxes = 1024;
    static constexpr int kMaxSearchReplies = 2 * kMaxBoxes;
    // The two queries that follow a box's discovery go to the group or the
    // broadcast address, which every box hears: at most this many boxes are
    // queried per second, after a first burst.
    static constexpr int kQueriedBoxesPerSecond = 256;
    static constexpr int kQueryBurst = 32;

    explicit SearchThread(QObject *parent = nullptr);
    ~SearchThread() override;

    // mode: bit 0 the multicast group, bit 1 the broadcast address. False,
    // doing nothing, while a search runs. A previous hand-off loop that is
    // still ending is waited for first.
    bool startSearch(int mode);
    // Ends the hand-off loop, waits for its thread and closes every socket.
    void stopSearch();
    void closeSockets();
    bool isSearching() const { return state_->running.load() != 0; }

    // Asks a found box for its output attributes and its input state
    // (sendVoAttrQuery, sendViStateQuery), at once while the rate allows,
    // else in turn; queries still waiting when the sockets close are dropped.
    void queryBox(const QByteArray &mac, const QByteArray &ip, bool viaBroadcast);
    int queriesWaiting() const { return waitingQueries_.size(); }

    void sendVoAttrQuery(const QByteArray &mac, const QByteArray &ip, bool viaBroadcast);
    void sendViStateQuery(const QByteArray &mac, const QByteArray &ip, bool viaBroadcast);
    void sendSetVoResolution(const QByteArray &mac, const QByteArray &ip, quint32 width, quint32 height,
                             quint32 rate, bool viaBroadcast);
    void sendSetUserDefInfo(const QByteArray &ip, const QByteArray &mac, const UserDefInfo &info,
                            bool viaBroadcast);
    void sendSetNetwork(const QByteArray &mac, const QByteArray &newIp, const QByteArray &newMask,
                        const QByteArray &newGateway, const QByteArray &furtherAddress, bool viaBroadcast);

    // One usable interface address; an interface appears once per address.
    struct UsableInterface
    {
        QNetworkInterface iface;
        QNetworkAddressEntry entry;
    };
    static QList<UsableInterface> usableInterfaces();

    int multicastSocketCount() const { return multicast_.size(); }
    int broadcastSocketCount() const { return broadcast_.size(); }
    // Datagrams taken off the search sockets, and those of them dropped
    // (not a box's reply, a search reply outside a search or beyond the
    // bound, an attribute reply from another address), since construction.
    quint64 readTotal() const { return read_; }
    quint64 droppedTotal() const;

signals:
    void signalGetNode(const SearchNode &node);
    void signalGetVoAttr(const VoAttrNode &attr);
    void searchFinish();
    void signalGetViAttr(const ViAttrNode &attr);
    void signalGetVencAttr(const VencAttrNode &attr);
    void signalViStateResp(const QString &ip, const QString &mac, int chn, int state);
    void siganleGetUserDefInfo(const QString &ip, const QString &mac, const UserDefInfo &info);

private:
    struct Query
    {
        QByteArray mac, ip;
        bool viaBroadcast;
    };

    void openSockets(int mode);
    void read(QUdpSocket *socket, bool viaBroadcast);
    void handle(const QByteArray &datagram, const QHostAddress &sender, bool viaBroadcast);
    void sendRequest(const QByteArray &message, quint16 port, bool viaBroadcast);
    void waitForHandoff();
    bool takeQueryToken();
    void sendWaitingQueries();

    std::shared_ptr<SearchHandoffState> state_;
    QPointer<QThread> handoffThread_;
    quint64 run_ = 0; // the current search; signals of older ones are dropped
    QList<UsableInterface> interfaces_;
    QList<QUdpSocket *> multicast_;
    QList<QUdpSocket *> broadcast_;
    // Linux delivers datagrams sent to 255.255.255.255 only to sockets bound
    // to the wildcard address, never to one bound to an interface address, so
    // broadcast answers are received here; the per-address sockets send.
    QUdpSocket *broadcastReceiver_ = nullptr;

    CountLog *dropped_;
    quint64 read_ = 0;
    // The current search's replies handed over: address and kind of socket.
    QSet<QByteArray> seen_;
    QSet<quint32> ownAddresses_;
    QList<Query> waitingQueries_;
    QTimer queryTimer_;
    QElapsedTimer queryClock_;
    double queryTokens_ = kQueryBurst;
};
