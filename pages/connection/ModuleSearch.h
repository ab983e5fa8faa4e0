#pragma once

#include "link/decode/ReplyPages.h"
#include "link/protocol/NetworkModule.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVector>

// The page a module-list action came from.
enum class ModuleListView { Connect, System };

// The one network-module search behind the module lists of the Connect and
// System pages: both pages are views of it. It starts the search (a UDP
// broadcast) or the read through the switcher's serial link, knows which of
// the two filled the list (uart-read mode), reads a picked module's
// parameters, and sends the writes. It holds the rows the decoding reports
// (one per MAC), the parameter block last read and the MAC it came from,
// which the writes address. It holds no widget: each page lists the rows
// this object announces and shows its mode and block.
//
// The list and the mode live until the next search or read: a disconnect does
// not clear them. A write in uart-read mode goes through the switcher, so it
// needs the serial link.
class ModuleSearch : public QObject, public ModuleReplies
{
    Q_OBJECT
public:
    // The address the module link is rebound to before every module command:
    // the link broadcasts, the module is picked by the MAC in the payload.
    static const QString kModuleAddress;

    explicit ModuleSearch(QObject *parent = nullptr);

    bool uartReadMode() const { return uartReadMode_; }
    // The modules found since the last search or read, in their order.
    const QVector<FoundModule> &rows() const { return rows_; }
    // The parameter block last read; the writes start from it.
    const NetworkModuleConfig &config() const { return config_; }

    // From the decoding: a new MAC becomes a row (rowAdded), a known one is
    // passed by; a block read replaces the block and the MAC (configRead).
    void moduleFound(const FoundModule &module) override;
    void moduleConfigRead(const NetworkModuleConfig &block) override;

    // "Search Device": a UDP search; the answers become rows on both pages.
    void search();
    // "Uart Read Device": the module behind the switcher's serial link is
    // read through the switcher; its reply becomes the one row.
    void uartRead();
    // A row was picked on one page (macText: its MAC column). The other
    // page drops its current row; outside uart-read mode the module's
    // parameters are read. Returns false for a MAC that does not parse
    // (nothing happens then).
    bool pickRow(ModuleListView from, const QString &macText);

    // How a Basic Config write goes now.
    enum class WritePath {
        Udp,             // to the module over the module link
        ThroughSwitcher, // uart-read mode, serial link up: the address settings only
        NeedsSerialLink, // uart-read mode without the serial link: nothing can go
    };
    WritePath basicWritePath() const;

    // The writes; each rebinds the module link first where it goes over it.
    void writeAddressThroughSwitcher(bool isStatic, const QString &ip, const QString &mask, const QString &gateway);
    void writeBasicConfig(const QByteArray &bytes);
    void writePortConfig(const QByteArray &bytes);
    void loadDefault();

signals:
    // Both pages delete their rows.
    void listCleared();
    // rows()[index] is new: both pages list it.
    void rowAdded(int index);
    // A parameter block was read: the pages show it.
    void configRead(const NetworkModuleConfig &block);
    // Every page but `kept` drops its current row.
    void currentRowDropped(ModuleListView kept);
    // The list now comes from the serial read (true) or a UDP search.
    void modeChanged(bool uartReadMode);
    void startOverModuleLink(bool broadcast, QString address);

private:
    void setMode(bool uartRead);
    void startOver();
    void clearRows();

    bool uartReadMode_ = false;
    QVector<FoundModule> rows_;
    NetworkModuleConfig config_;
    quint8 selectedMac_[ModuleFrame::kMacBytes] = {};
};
