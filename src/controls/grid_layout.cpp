/*
 * Stores grid column layouts in files and reads them back, in two separate forms. In the object
 * form, TLayoutFile loads the file on construction, and SaveObjects and LoadObjects pass each
 * object's state through a memory buffer, wrapped and numbered in list order. The same objects
 * must therefore be given in the same order for saving and loading. In the column form the columns
 * do the file work themselves, and the functions here turn an exception into a false answer.
 */
#include "controls/grid_layout.h"

#include "controls/db_grid.h"
#include "platform/core/messages.h"
#include "platform/core/files.h"

#include <QBuffer>
#include <QDataStream>
#include <QSaveFile>
#include <stdexcept>

namespace {

// QDataStream writes big-endian by default, so these four letters stand in this order at the start
// of a wrapper.
constexpr quint32 kWrapperMagic = 0x47504f57;  // "GPOW"

}  // namespace

void TColumnsPersistent::SaveToStream(QIODevice& device) const { m_columns.SaveToStream(device); }

void TColumnsPersistent::LoadFromStream(QIODevice& device) { m_columns.LoadFromStream(device); }

TCustomFileStraam::TCustomFileStraam(const QString& fileName) : QFile(fileName)
{
    // An existing file is opened without Truncate, since its content is still to be loaded.
    open(exists() ? QIODevice::ReadWrite : QIODevice::ReadWrite | QIODevice::Truncate);
}

bool SaveObjects(QIODevice& stream, const std::vector<TPersistent*>& objects)
{
    if (!stream.isOpen() || !stream.isWritable() || !stream.seek(0))
        return false;
    try {
        QDataStream out(&stream);
        // The version fixes how strings and byte arrays are encoded; LoadObjects must set the same
        // one.
        out.setVersion(QDataStream::Qt_6_0);
        for (size_t i = 0; i < objects.size(); ++i) {
            QBuffer payload;
            payload.open(QIODevice::WriteOnly);
            objects[i]->SaveToStream(payload);
            out << kWrapperMagic << QString::number(i) << objects[i]->ClassName() << payload.data();
            if (out.status() != QDataStream::Ok)
                return false;
        }
    } catch (const std::exception&) {
        return false;
    }
    // Buffered bytes may still fail to reach the disk, so the flush decides the answer for a file.
    if (auto* file = qobject_cast<QFileDevice*>(&stream))
        return file->flush();
    return true;
}

bool LoadObjects(QIODevice& stream, const std::vector<TPersistent*>& objects)
{
    if (!stream.isOpen() || !stream.isReadable() || !stream.seek(0))
        return false;
    QDataStream in(&stream);
    in.setVersion(QDataStream::Qt_6_0);
    for (size_t i = 0; i < objects.size(); ++i) {
        quint32 magic = 0;
        QString name, className;
        QByteArray payload;
        in >> magic;
        if (in.status() != QDataStream::Ok || magic != kWrapperMagic)
            return false;
        in >> name >> className >> payload;
        // The stored index must match the position: the second object accepts only a wrapper named
        // "1".
        if (in.status() != QDataStream::Ok || name != QString::number(i))
            return false;
        if (className != objects[i]->ClassName()) {
            // Written by a version with other objects: this one keeps its state.
            ShowMessage(InitSettingsFailed);
            // The payload has already been read whole, so the stream stands at the next wrapper.
            continue;
        }
        // A buffer of its own keeps an object from reading on into the next wrapper.
        QBuffer buffer(&payload);
        buffer.open(QIODevice::ReadOnly);
        try {
            objects[i]->LoadFromStream(buffer);
        } catch (const std::exception&) {
            return false;
        }
    }
    return true;
}

// The object pointers are not owned and must stay valid until the last Save, which reads them
// again.
TLayoutFile::TLayoutFile(const QString& fileName, std::vector<TPersistent*> objects)
    : m_stream(std::make_unique<TCustomFileStraam>(fileName)), m_objects(std::move(objects))
{
    // A new (empty) file fails silently and the designed layout stays.
    if (m_stream->isOpen() && m_stream->size() > 0)
        m_loaded = LoadObjects(*m_stream, m_objects);
}

TLayoutFile::~TLayoutFile() = default;

bool TLayoutFile::Save()
{
    // Written beside the file and put in its place only when whole, as the INI files are:
    // a failed or interrupted save leaves the earlier layout as it was.
    QSaveFile out(m_stream->fileName());
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (!SaveObjects(out, m_objects)) {
        out.cancelWriting();
        return false;
    }
    return CommitWhole(out);
}

bool LoadColumnLayout(TDBGridColumns& columns, const QString& fileName)
{
    if (!QFile::exists(fileName))
        return false;
    try {
        columns.LoadFromFile(fileName);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool SaveColumnLayout(const TDBGridColumns& columns, const QString& fileName)
{
    try {
        columns.SaveToFile(fileName);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}
