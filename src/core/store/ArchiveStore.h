#pragma once
// The archive store of a collection: every archive record read from a
// device, once, with its record bytes in the archive-file form and the time
// it was read, so that tables are rebuilt from it by the same view code as
// after a direct read. An SQLite file (no set-up) or a PostgreSQL database
// (several machines collecting into one place), through Qt SQL.
//
// Tables: omi_store (the schema version), omi_record (type, serial, archive,
// day, hour unique), omi_complete (per device and archive the newest hour a
// finished read reached: the next collection starts after it), omi_run (one
// row per meter and collection: start, end, status, records, the device
// clock's offset from the computer's at identification).
//
// Version 2 added omi_run.clock_offset; a store of version 1 opened for
// writing gains the column, one opened only for reading is read as it is.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "archives/ArchiveRecord.h"

namespace omi {

// The archive a record belongs to: the daily or the hourly ring.
enum class StoredArchive { Daily, Hourly };
QString StoredArchiveName(StoredArchive archive);  // "daily", "hourly"

// A record time as one number: day number x 24 + hour (day number: days
// since 1999-12-31; a daily record has hour 0).
inline std::int64_t RecordHours(int day, int hour) { return std::int64_t(day) * 24 + hour; }

// An entry as the store keeps it: the bytes of its records one after
// another; and back, nothing when the bytes are not whole records of the layout.
QByteArray EntryBytes(const ArchiveEntry& entry);
std::optional<ArchiveEntry> EntryFromBytes(const RecordLayout& layout, const QByteArray& bytes);

// The records missing between the oldest and the newest entry of a list
// (any order): one text per run of missing days ("05.12.2026",
// "07.12.2026 - 08.12.2026") or hours ("10.12.2026 14:00 - 10.12.2026 15:00").
QStringList GapTexts(const ArchiveList& list, StoredArchive archive);

class ArchiveStoreBackend;

// The store's work is done by the module "omi-store" (support/Modules.h),
// loaded when the first store is made: a program that never opens a store
// does not load Qt SQL. Without the module every call fails softly: Open
// returns the message, reads return nothing.
class ArchiveStore {
public:
    static constexpr int kSchemaVersion = 2;

    ArchiveStore();
    ~ArchiveStore();
    ArchiveStore(const ArchiveStore&) = delete;
    ArchiveStore& operator=(const ArchiveStore&) = delete;

    // The SQLite file of the data folder: ДАННЫЕ/АРХИВЫ/store.sqlite.
    static QString DefaultLocation();

    // where: a file path (SQLite, created when missing) or a URL
    // postgresql://USER[:PASSWORD]@HOST[:PORT]/DATABASE. Creates the tables in
    // an empty database; refuses a database of another schema version or one
    // that holds other tables, and changes nothing in it. Empty error on
    // success. Collectors opening a new store at the same moment agree on one
    // set of tables. A store only read (create false) is opened read-only and
    // must exist and hold the tables: a mistyped or empty file is not a new
    // store, and a store in a read-only file or folder is read as it is.
    QString Open(const QString& where, bool create = true);
    bool IsOpen() const;
    // After a failed write: whether the database still answers; a lost
    // connection is opened again, tried for up to withinMs.
    bool Reachable(int withinMs);
    QString Location() const { return location_; }
    // The schema version of the open store (an old one only read stays old).
    int SchemaVersion() const;

    // The newest hour a finished read of this archive reached, if any.
    std::optional<std::int64_t> CompleteThrough(int type, int serial, StoredArchive archive) const;
    // Whether any record of the archive is stored.
    bool Holds(int type, int serial, StoredArchive archive) const;
    // The times (RecordHours) of the stored records of an archive from a time on.
    std::vector<std::int64_t> StoredTimes(int type, int serial, StoredArchive archive, std::int64_t from) const;
    // The device types stored under a serial number (a meter of unknown type).
    std::vector<int> TypesOfSerial(int serial) const;

    struct Counts {
        int added = 0;    // stored now
        int already = 0;  // were in the store
    };
    // Stores the entries (one row per entry: the bytes of its records one
    // after another) in one transaction; when completeThrough is given, the
    // archive's finished mark moves up to it in the same transaction.
    // Entries without a valid day are skipped.
    QString Store(int type, int serial, StoredArchive archive, const std::vector<ArchiveEntry>& entries,
                  const QDateTime& readAt, Counts* counts, std::optional<std::int64_t> completeThrough = {});

    // The stored entries with day in first..last, newest first, as records of
    // the layout.
    ArchiveList Load(int type, int serial, StoredArchive archive, const QDate& first, const QDate& last,
                     const RecordLayout& layout, QString* error = nullptr) const;

    // The collection log: a row at the start of a meter's collection, closed
    // with its status and records. Returns the row's id, -1 on failure.
    std::int64_t BeginRun(const QString& meter, const QString& link, int serial, const QDateTime& started);
    QString EndRun(std::int64_t run, int type, const QString& status, int added, int already, const QDateTime& ended);
    // The device's clock against the computer's at the identification of a
    // run: device time minus computer time, seconds (positive: the device is ahead).
    QString SetRunClock(std::int64_t run, qint64 offsetSeconds);

    // A meter taken by one collector at a time, whichever machine it runs on:
    // a PostgreSQL store holds a lock of the database session (the server
    // drops it with the session when the collector dies or loses the
    // connection); an SQLite store a lock on a byte of the file
    // "<store>.meters" beside it (the system drops it with the process).
    // Taken again by the same store object: HeldElsewhere, the meter is
    // already being read.
    enum class MeterLock { Taken, HeldElsewhere, Failed };
    MeterLock TryLockMeter(int serial, QString* error = nullptr);
    void UnlockMeter(int serial);
    // The meters this object holds; after a lost connection was opened again
    // (Reachable), the ones another collector took in between are in lost.
    std::vector<int> LockedMeters() const;
    std::vector<int> LostMeterLocks() const;


    struct RunRow {
        std::int64_t id = 0;
        QString meter;
        int type = -1;
        int serial = 0;
        QDateTime started;
        QDateTime ended;  // invalid while running (or cut off)
        QString status;
        int added = 0;
        int already = 0;
        std::optional<qint64> clockOffset;  // seconds, device minus computer
    };
    std::vector<RunRow> Runs() const;
    // The newest run of every serial number (a meter's last collection).
    std::vector<RunRow> LastRuns() const;
    // The (type, serial) pairs that have records, by type then serial.
    std::vector<std::pair<int, int>> StoredMeters() const;

private:
    std::unique_ptr<ArchiveStoreBackend> backend_;
    QString missing_;  // why there is no backend
    QString location_;
};

}  // namespace omi
