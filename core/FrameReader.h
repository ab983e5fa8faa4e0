#pragma once

#include <QByteArray>
#include <QtGlobal>

// Reads fields from a received frame or message without ever reading past
// its end. Every read returns false when the bytes are not there; the value
// is then left untouched and the position does not move, so a parser can
// stop at its first failed read and report the frame as short.
//
// Little- and big-endian reads are both here: the switcher speaks big-endian
// words, the decoder boxes little-endian heads.
class FrameReader
{
public:
    FrameReader(const quint8 *data, int size) : p_(data), n_(size < 0 ? 0 : size) {}
    explicit FrameReader(const QByteArray &bytes)
        : FrameReader(reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size()) {}

    int pos() const { return i_; }
    int size() const { return n_; }
    int remaining() const { return n_ - i_; }
    bool atEnd() const { return i_ >= n_; }
    bool has(int k) const { return k >= 0 && n_ - i_ >= k; }

    bool seek(int at)
    {
        if (at < 0 || at > n_)
            return false;
        i_ = at;
        return true;
    }
    bool skip(int k)
    {
        if (!has(k))
            return false;
        i_ += k;
        return true;
    }

    bool u8(quint8 &v)
    {
        if (!has(1))
            return false;
        v = p_[i_++];
        return true;
    }
    bool u16be(quint16 &v) { return readBe(v); }
    bool u32be(quint32 &v) { return readBe(v); }
    bool u16le(quint16 &v) { return readLe(v); }
    bool u32le(quint32 &v) { return readLe(v); }
    bool u64le(quint64 &v) { return readLe(v); }
    bool i32le(qint32 &v)
    {
        quint32 u = 0;
        if (!readLe(u))
            return false;
        v = qint32(u);
        return true;
    }

    // k raw bytes.
    bool bytes(int k, QByteArray &out)
    {
        if (!has(k))
            return false;
        out = QByteArray(reinterpret_cast<const char *>(p_ + i_), k);
        i_ += k;
        return true;
    }
    // A fixed-size text field: the bytes up to the first NUL within the
    // field; the whole field is consumed either way.
    bool cString(int fieldSize, QByteArray &out)
    {
        if (!has(fieldSize))
            return false;
        int len = 0;
        while (len < fieldSize && p_[i_ + len] != 0)
            ++len;
        out = QByteArray(reinterpret_cast<const char *>(p_ + i_), len);
        i_ += fieldSize;
        return true;
    }

    // Peeks at byte `at` (absolute) without moving; false past the end.
    bool peek(int at, quint8 &v) const
    {
        if (at < 0 || at >= n_)
            return false;
        v = p_[at];
        return true;
    }

private:
    template <typename T>
    bool readBe(T &v)
    {
        if (!has(int(sizeof(T))))
            return false;
        T r = 0;
        for (int k = 0; k < int(sizeof(T)); ++k)
            r = T(r << 8) | T(p_[i_ + k]);
        v = r;
        i_ += int(sizeof(T));
        return true;
    }
    template <typename T>
    bool readLe(T &v)
    {
        if (!has(int(sizeof(T))))
            return false;
        T r = 0;
        for (int k = int(sizeof(T)) - 1; k >= 0; --k)
            r = T(r << 8) | T(p_[i_ + k]);
        v = r;
        i_ += int(sizeof(T));
        return true;
    }

    const quint8 *p_;
    int n_;
    int i_ = 0;
};
