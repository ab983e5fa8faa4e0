#pragma once
// SimWholeBox: one simulated decoder box with every service a real one
// offers, all on the box's own address: discovery, attribute queries,
// network settings and JSON commands (SimDecoderBox), file uploads on TCP
// 9720 (SimUploadServer) and firmware upgrades on TCP 9716
// (SimUpgradeServer). The three parts are its children, so the box moves to
// a thread as one; use each part as its own header says.

#include "SimDecoderBox.h"
#include "SimUpgradeServer.h"
#include "SimUploadServer.h"

#include <QObject>

class SimWholeBox : public QObject
{
    Q_OBJECT
public:
    struct Config
    {
        SimDecoderBox::Config box;       // box.ip is the address of every service
        sim::SimUpgradeConfig upgrade;
        quint16 uploadPort = 9720;
        quint16 upgradePort = 9716;
    };

    explicit SimWholeBox(const Config &config, QObject *parent = nullptr);

    // Binds every service; false (with the reason) when one cannot be bound.
    bool start(QString *why = nullptr);

    SimDecoderBox &box() { return *box_; }
    simdecoder::SimUploadServer &uploads() { return *uploads_; }
    sim::SimUpgradeServer &upgrades() { return *upgrades_; }

private:
    Config config_;
    SimDecoderBox *box_;
    simdecoder::SimUploadServer *uploads_;
    sim::SimUpgradeServer *upgrades_;
};
