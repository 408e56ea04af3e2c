#pragma once
// What every property sheet has around its pages: the bold header line on top and the
// OK and Cancel buttons below.
#include <string>

#include <QString>

class QDialog;
class QLayout;
class QWidget;

class PropertySheetFrame {
public:
    // "<b>label</b>: text", both shown as written.
    static QString HeaderHtml(const std::string& label, const std::string& text);
    // Lays out the header (object name "header"), the pages and the buttons in the dialog.
    static void Build(QDialog& dialog, const QString& headerHtml, QWidget* pages);
    static void Build(QDialog& dialog, const QString& headerHtml, QLayout* pages);
};
