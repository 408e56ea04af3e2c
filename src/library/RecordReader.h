#pragma once
// The one loop behind every list the library hands out: runs a query and reads each row
// into a new record; and the single-row read behind every look-up by key or name.
#include <memory>
#include <string>
#include <vector>

#include "library/ADORecordset.h"

class RecordReader {
public:
    // At most `limit` rows when it is not 0; `read(rs, column, record)` fills one record
    // from the current row. False when the statement did not run or a step failed half
    // way. wasEmpty, when given, tells whether the query had no row at all.
    template <class Rec, class Read>
    static bool ReadAll(ADODatabase* db, const std::string& sql, const DbParams& params,
                        std::vector<std::shared_ptr<Rec>>& col, int limit, Read read, bool* wasEmpty = nullptr) {
        int n = 0;
        return ForEach<Rec>(db, sql, params, read, [&](Rec& rec) {
            col.push_back(std::make_shared<Rec>(std::move(rec)));
            return limit <= 0 || ++n < limit;
        }, wasEmpty);
    }

    // Each row read into one record in turn and handed to `visit`, which returns false to
    // stop: a query of any size costs one record of memory.
    template <class Rec, class Read, class Visit>
    static bool ForEach(ADODatabase* db, const std::string& sql, const DbParams& params, Read read, Visit visit,
                        bool* wasEmpty = nullptr) {
        if (!db) return false;
        ADORecordset rs(db);
        if (!rs.Open(sql, params, 0, 1, 1)) return false;
        if (wasEmpty) *wasEmpty = rs.IsEOF();
        while (!rs.IsEOF()) {
            Rec rec;
            short c = 0;
            read(rs, c, rec);
            if (!visit(rec)) break;
            if (!rs.MoveNext() && !rs.IsEOF()) return false;
        }
        return true;
    }

    // The first row into rec; false when the statement did not run or found nothing.
    template <class Rec, class Read>
    static bool ReadOne(ADODatabase* db, const std::string& sql, const DbParams& params, Rec& rec, Read read) {
        if (!db) return false;
        ADORecordset rs(db);
        if (!rs.Open(sql, params) || rs.IsEOF()) return false;
        short c = 0;
        read(rs, c, rec);
        return true;
    }
};
