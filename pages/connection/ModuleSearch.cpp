/*
 * Turns page actions into module commands and the module's replies into signals. A search or
 * serial read sets the mode and empties the rows before the command goes out, so the answers land
 * in a fresh list. The UDP paths call startOver first, because the module link has to be rebound
 * before each command. The writes address selectedMac_, which is zero until moduleConfigRead has
 * filled it, so a block read has to come before a write.
 */
#include "pages/connection/ModuleSearch.h"

#include "core/Conversions.h"
#include "link/transport/ModuleExchange.h"
#include "link/transport/SwitcherSend.h"
#include "link/transport/LinkStatus.h"

#include <algorithm>

const QString ModuleSearch::kModuleAddress = QStringLiteral("192.168.0.247");

ModuleSearch::ModuleSearch(QObject *parent) : QObject(parent) {}

void ModuleSearch::setMode(bool uartRead)
{
    uartReadMode_ = uartRead;
    emit modeChanged(uartRead);
}

void ModuleSearch::startOver()
{
    emit startOverModuleLink(true, kModuleAddress);
}

void ModuleSearch::clearRows()
{
    rows_.clear();
    emit listCleared();
}

void ModuleSearch::moduleFound(const FoundModule &module)
{
    // A module that answers twice keeps its first row; a changed name or IP in the later answer is
    // dropped until the next search.
    for (const FoundModule &listed : rows_)
        if (listed.mac == module.mac)
            return;
    rows_.append(module);
    // The row is appended first because listeners look it up through rows() by this index.
    emit rowAdded(rows_.size() - 1);
}

void ModuleSearch::moduleConfigRead(const NetworkModuleConfig &block)
{
    config_ = block;
    // The MAC comes from the block, not from the picked row, so writes go to the module whose
    // settings are held in config_.
    std::copy(block.bytes.begin() + ModuleBlock::kMac, block.bytes.begin() + ModuleBlock::kMac + ModuleFrame::kMacBytes,
              selectedMac_);
    emit configRead(block);
}

void ModuleSearch::search()
{
    setMode(false);
    clearRows();
    startOver();
    nmSearch();
}

void ModuleSearch::uartRead()
{
    setMode(true);
    clearRows();
    cmdReadNetworkModuleOverUart();
}

bool ModuleSearch::pickRow(ModuleListView from, const QString &macText)
{
    quint8 mac[ModuleFrame::kMacBytes] = {};
    if (!parseMacAddress(macText, mac, int(sizeof mac)))
        return false;
    emit currentRowDropped(from);
    if (uartReadMode_)
        return true; // the serial read brought the settings already
    startOver();
    nmReadParameters(mac, sizeof mac);
    return true;
}

ModuleSearch::WritePath ModuleSearch::basicWritePath() const
{
    if (!uartReadMode_)
        return WritePath::Udp;
    return LinkStatus::isSerial() ? WritePath::ThroughSwitcher : WritePath::NeedsSerialLink;
}

void ModuleSearch::writeAddressThroughSwitcher(bool isStatic, const QString &ip, const QString &mask,
                                               const QString &gateway)
{
    cmdSetNetworkModuleAddress(isStatic ? 1 : 0, ip, mask, gateway);
}

void ModuleSearch::writeBasicConfig(const QByteArray &bytes)
{
    startOver();
    // The module saves and restarts once it has acknowledged the write.
    nmWriteBasicConfig(selectedMac_, sizeof selectedMac_, reinterpret_cast<const quint8 *>(bytes.constData()),
                       quint32(bytes.size()));
}

void ModuleSearch::writePortConfig(const QByteArray &bytes)
{
    startOver();
    nmWritePortConfig(selectedMac_, sizeof selectedMac_, reinterpret_cast<const quint8 *>(bytes.constData()),
                      quint32(bytes.size()));
}

void ModuleSearch::loadDefault()
{
    startOver();
    nmLoadDefault(selectedMac_, sizeof selectedMac_);
}
