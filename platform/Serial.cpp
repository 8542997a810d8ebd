// Serial ports on QSerialPort. Reception never blocks: bytes are buffered here and the installed
// callback runs once a whole line is waiting.

#include "platform/Serial.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSerialPort>
#include <QTimer>
#include <array>
#include <cstring>
#include <memory>

namespace serial {
namespace {

constexpr int maxLineBytes = 1023;

struct Port {
    std::unique_ptr<QSerialPort> device;
    QByteArray input;
    ComCallback callback = nullptr;
    void* callbackData = nullptr;
    int eventCharacter = 13;
    bool deliveryQueued = false;
    bool lost = false;
};

struct SerialState {
    std::array<Port, maxPorts + 1> ports;
    std::array<std::string, maxPorts + 1> overrides;
    bool ignoreDsr = false;
    ComLostCallback lostCallback = nullptr;
    OpenFailure failure = OpenFailure::None;
    std::string failureText;
};

SerialState& st() {
    static SerialState s;
    return s;
}

bool validPort(int port) { return port >= 1 && port <= maxPorts; }

Port* openPort(int port) {
    if (!validPort(port)) return nullptr;
    Port& p = st().ports[static_cast<size_t>(port)];
    return p.device && p.device->isOpen() ? &p : nullptr;
}

bool lineWaiting(const Port& p, int terminator) {
    return p.input.size() >= maxLineBytes || p.input.indexOf(static_cast<char>(terminator)) >= 0;
}

void deliver(int port) {
    Port* p = openPort(port);
    if (!p) return;
    p->deliveryQueued = false;
    if (p->callback && lineWaiting(*p, p->eventCharacter)) {
        p->callback(port, EVENT_RX_CHAR, p->callbackData);
    }
}

// Closes a port whose device failed; reports it once.
void portLost(int port, const QString& reason) {
    Port& p = st().ports[static_cast<size_t>(port)];
    if (p.lost || !p.device) return;
    p.lost = true;
    QSerialPort* device = p.device.release();
    device->disconnect();
    if (device->isOpen()) device->close();
    device->deleteLater();
    p.input.clear();
    if (st().lostCallback) st().lostCallback(port, reason.toStdString());
}


}  // namespace

std::string defaultDevicePath(int port) {
    if (port >= 1 && port <= 8) return "/dev/ttyUSB" + std::to_string(port - 1);
    if (port >= 9 && port <= 12) return "/dev/ttyACM" + std::to_string(port - 9);
    if (port >= 13 && port <= 16) return "/dev/ttyS" + std::to_string(port - 13);
    return {};
}

void setPortDevice(int port, const std::string& path) {
    if (validPort(port)) st().overrides[static_cast<size_t>(port)] = path;
}

std::string portDevicePath(int port) {
    if (!validPort(port)) return {};
    const std::string& o = st().overrides[static_cast<size_t>(port)];
    return o.empty() ? defaultDevicePath(port) : o;
}

void setIgnoreDsr(bool ignore) { st().ignoreDsr = ignore; }

OpenFailure lastOpenFailure() { return st().failure; }
std::string lastOpenError() { return st().failureText; }

int OpenComConfig(int port, const std::string& deviceName, long baudRate, int parity, int dataBits,
                  int stopBits, int inputQueueSize, int outputQueueSize) {
    (void)inputQueueSize;
    (void)outputQueueSize;
    st().failure = OpenFailure::None;
    st().failureText.clear();
    if (!validPort(port) || !QCoreApplication::instance()) {
        st().failure = OpenFailure::Other;
        return -1;
    }
    CloseCom(port);
    std::string path = deviceName.empty() ? portDevicePath(port) : deviceName;
    Port& p = st().ports[static_cast<size_t>(port)];
    auto device = std::make_unique<QSerialPort>();
    device->setPortName(QString::fromStdString(path));
    device->setBaudRate(static_cast<qint32>(baudRate));
    switch (parity) {
        case 1: device->setParity(QSerialPort::OddParity); break;
        case 2: device->setParity(QSerialPort::EvenParity); break;
        case 3: device->setParity(QSerialPort::MarkParity); break;
        case 4: device->setParity(QSerialPort::SpaceParity); break;
        default: device->setParity(QSerialPort::NoParity); break;
    }
    switch (dataBits) {
        case 5: device->setDataBits(QSerialPort::Data5); break;
        case 6: device->setDataBits(QSerialPort::Data6); break;
        case 7: device->setDataBits(QSerialPort::Data7); break;
        default: device->setDataBits(QSerialPort::Data8); break;
    }
    device->setStopBits(stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    device->setFlowControl(QSerialPort::NoFlowControl);
    if (!device->open(QIODevice::ReadWrite)) {
        switch (device->error()) {
            case QSerialPort::DeviceNotFoundError: st().failure = OpenFailure::NotFound; break;
            case QSerialPort::PermissionError: st().failure = OpenFailure::PermissionDenied; break;
            case QSerialPort::OpenError: st().failure = OpenFailure::Busy; break;
            default: st().failure = OpenFailure::Other; break;
        }
        st().failureText = path + ": " + device->errorString().toStdString();
        return -2;
    }
    // The settings may be refused before opening on some devices; apply them again now.
    device->setBaudRate(static_cast<qint32>(baudRate));
    QSerialPort* raw = device.get();
    QObject::connect(raw, &QSerialPort::readyRead, raw, [port]() {
        Port* p = openPort(port);
        if (!p) return;
        p->input.append(p->device->readAll());
        if (p->callback && lineWaiting(*p, p->eventCharacter)) deliver(port);
    });
    QObject::connect(raw, &QSerialPort::errorOccurred, raw, [port, raw](QSerialPort::SerialPortError e) {
        // A hang-up shows as a flood of read errors with the port still open: one is enough.
        if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError ||
            e == QSerialPort::WriteError) {
            QString reason = raw->errorString();
            QTimer::singleShot(0, QCoreApplication::instance(), [port, reason]() { portLost(port, reason); });
            raw->blockSignals(true);
        }
    });
    p.device = std::move(device);
    p.input.clear();
    p.lost = false;
    p.deliveryQueued = false;
    return 0;
}

int CloseCom(int port) {
    if (!validPort(port)) return -1;
    Port& p = st().ports[static_cast<size_t>(port)];
    p.callback = nullptr;
    p.callbackData = nullptr;
    p.input.clear();
    if (!p.device) return 0;
    QSerialPort* device = p.device.release();
    device->disconnect();
    device->blockSignals(true);
    if (device->isOpen()) device->close();
    device->deleteLater();
    return 0;
}

bool ComIsOpen(int port) { return openPort(port) != nullptr; }

int GetComLineStatus(int port) {
    Port* p = openPort(port);
    if (!p) return -1;
    if (st().ignoreDsr) return LINE_STATUS_DSR;
    QSerialPort::PinoutSignals pins = p->device->pinoutSignals();
    if (p->device->error() == QSerialPort::UnsupportedOperationError) {
        // Pseudo-terminals and some cables cannot report modem lines: assume the logger is there.
        p->device->clearError();
        return LINE_STATUS_DSR;
    }
    int status = 0;
    if (pins & QSerialPort::DataSetReadySignal) status |= LINE_STATUS_DSR;
    if (pins & QSerialPort::ClearToSendSignal) status |= 0x10;
    if (pins & QSerialPort::RingIndicatorSignal) status |= 0x40;
    if (pins & QSerialPort::DataCarrierDetectSignal) status |= 0x80;
    return status;
}

int SetComTime(int port, double seconds) {
    (void)seconds;  // nothing here ever waits
    return openPort(port) ? 0 : -1;
}

int FlushInQ(int port) {
    Port* p = openPort(port);
    if (!p) return -1;
    p->device->clear(QSerialPort::Input);
    p->input.clear();
    return 0;
}

int FlushOutQ(int port) {
    Port* p = openPort(port);
    if (!p) return -1;
    p->device->clear(QSerialPort::Output);
    return 0;
}

int InstallComCallback(int port, int eventMask, int notifyCount, int eventCharacter,
                       ComCallback callback, void* callbackData) {
    (void)eventMask;
    (void)notifyCount;
    Port* p = openPort(port);
    if (!p) return -1;
    p->callback = callback;
    p->callbackData = callbackData;
    p->eventCharacter = eventCharacter;
    if (callback && lineWaiting(*p, eventCharacter) && !p->deliveryQueued) {
        p->deliveryQueued = true;
        QTimer::singleShot(0, QCoreApplication::instance(), [port]() { deliver(port); });
    }
    return 0;
}

void SetComLostCallback(ComLostCallback callback) { st().lostCallback = callback; }

int GetInQLen(int port) {
    Port* p = openPort(port);
    if (!p) return -1;
    return static_cast<int>(p->input.size());
}

bool ComLineReady(int port, int terminator) {
    Port* p = openPort(port);
    return p && lineWaiting(*p, terminator);
}

int ComRdTerm(int port, char* buffer, int maxCount, int terminator) {
    Port* p = openPort(port);
    if (!p || !buffer || maxCount <= 0) return -1;
    qsizetype end = p->input.indexOf(static_cast<char>(terminator));
    if (end >= 0 && end <= maxCount) {
        std::memcpy(buffer, p->input.constData(), static_cast<size_t>(end));
        p->input.remove(0, end + 1);
        return static_cast<int>(end);
    }
    if (p->input.size() >= maxCount) {
        std::memcpy(buffer, p->input.constData(), static_cast<size_t>(maxCount));
        p->input.remove(0, maxCount);
        return maxCount;
    }
    return -2;  // no complete line yet
}

int ComWrt(int port, const char* bytes, int count) {
    Port* p = openPort(port);
    if (!p || !bytes || count < 0) return -1;
    qint64 n = p->device->write(bytes, count);
    return n < 0 ? -2 : static_cast<int>(n);
}

}  // namespace serial
