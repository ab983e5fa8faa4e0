#pragma once

#include "link/transport/ServiceSerialPort.h"
#include "link/transport/ServiceTcpClient.h"
#include "link/transport/ServiceUdp.h"

#include <QThread>

// The process-wide transports and their threads. The threads are not started
// here; the connection page moves each service into its thread
// (attachToThread), starts the threads and stops them with stopTransportThread.
extern ServiceSerialPort serialPortService;
extern ServiceTcpClient tcpClientService;
extern ServiceUdp udpService;
extern QThread serialPortThread;
extern QThread tcpClientThread;
extern QThread udpThread;

// How long a stop waits before it says that the thread is slow to finish.
constexpr unsigned long kTransportStopWaitMs = 2000;

// Asks the thread to finish and waits for it. A thread still busy after
// waitMs (a blocking connect, a slow device) is waited for until it has
// really finished: its service's objects must not be destroyed under it, and
// destroying a running thread ends the program. Returns whether the thread
// finished within waitMs.
bool stopTransportThread(QThread &thread, unsigned long waitMs = kTransportStopWaitMs);
