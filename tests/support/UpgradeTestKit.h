#pragma once

// Shared by the firmware upgrade tests: image files, the file dialog and
// simulated boxes on several loopback addresses.

#include <QByteArray>
#include <QList>
#include <QString>

class QTemporaryDir;

namespace sim {
class SimUpgradeServer;
}

namespace upgradetest {

// Writes `bytes` to `name` in `dir` and returns the file's path.
QString writeTestFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes);

// Picks `path` in the next file dialog that opens, typed into its name field
// as an operator would, and keeps answering until the dialog is gone (an
// answer given while it is still starting up is lost).
void chooseInNextFileDialog(const QString &path);

// Box k listens on 127.0.0.(2 + k), all on one port as real boxes do; that
// port, or 0 when an address cannot be used here.
quint16 listenOnLoopbacks(const QList<sim::SimUpgradeServer *> &boxes);

} // namespace upgradetest
