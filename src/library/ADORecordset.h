#pragma once
// One cursor on the library connection. Three uses, as the store needs them:
//   read:    Open(sql, 0, 1, 1)   forward-only walk over a query's rows
//   append:  Open(table, 1, 3, 2) AddNew / SetFieldValue / Update -> INSERT ... RETURNING
//   edit:    Open(sql, 2, 2, 1)   "SELECT * FROM <table> WHERE ..." then Edit /
//            SetFieldValue / Update -> UPDATE <table> SET ... WHERE rowid=?
// Values outside the program are always bound ("?" in the text plus params).
// Typed getters return neutral values for other kinds; integers read as floats too,
// null dates read as zero.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/DbValue.h"

class ADODatabase;
class SqliteStatement;

class ADORecordset {
public:
    enum EditMode { EditNone = 0, EditAdd = 1, EditInProgress = 2 };

    explicit ADORecordset(ADODatabase* db);
    virtual ~ADORecordset();
    ADORecordset(const ADORecordset&) = delete;
    ADORecordset& operator=(const ADORecordset&) = delete;

    // A read cursor on a statement without values.
    bool Open(const std::string& source);
    bool Open(const std::string& source, int cursorType, int lockType, int options);
    // With the values of its "?" placeholders (Open(sql, {a, b}) or Open(sql, {a}, 2, 2, 1)).
    bool Open(const std::string& source, const DbParams& params, int cursorType = 0, int lockType = 1,
              int options = 1);
    bool IsOpen() const;
    bool IsEOF() const;
    bool MoveNext();
    void Close();

    bool AddNew();
    void Edit();
    bool Update();
    void CancelUpdate();
    int GetEditMode() const { return m_editMode; }

    // Setters: by column name (as the store writes rows) or by position.
    bool SetFieldValue(const std::string& column, const DbValue& value);
    bool SetFieldValue(short column, const DbValue& value);

    // Typed getters by 0-based position in the select list.
    bool GetFieldValue(short column, short& value);
    bool GetFieldValue(short column, int& value);
    bool GetFieldValue(short column, unsigned int& value);
    bool GetFieldValue(short column, int64_t& value);
    bool GetFieldValue(short column, double& value);
    bool GetFieldValue(short column, DbDateTime& value);
    bool GetFieldValue(short column, std::string& value);  // false: not text, target unchanged
    // The same by column name (case-insensitive).
    bool GetFieldValue(const std::string& column, int& value);
    bool GetFieldValue(const std::string& column, double& value);
    bool GetFieldValue(const std::string& column, DbDateTime& value);
    bool GetFieldValue(const std::string& column, std::string& value);

    // Conveniences for readers: the neutral value when absent or of another kind.
    int GetInt(short column);
    double GetDouble(short column);
    std::string GetText(short column);
    DbDateTime GetDate(short column);
    bool IsNull(short column);

    int GetFieldCount() const;
    short GetColumnIndex(const std::string& name) const;  // -1 when absent

private:
    DbValue ReadColumn(short column) const;
    bool Step();
    void ReleaseStatement();

    ADODatabase* m_db;
    SqliteStatement* m_stmt = nullptr;
    int m_cursorType = 0;
    bool m_open = false;
    bool m_eof = true;
    int m_editMode = EditNone;
    std::string m_table;          // append/edit cursors
    int m_offset = 0;             // edit cursors select the rowid first
    // Lower-case column names; shared with the connection's table shapes for appends.
    std::shared_ptr<const std::vector<std::string>> m_columns;
    bool m_rowMaterialised = false;  // the current row lives in m_row (after an INSERT)
    std::vector<DbValue> m_row;
    int64_t m_rowid = 0;
    std::vector<std::pair<std::string, DbValue>> m_pending;
};
