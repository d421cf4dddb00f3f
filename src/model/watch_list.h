#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QString>
#include <QStringList>

#include "config/keys.h"

class ConfigStore;

// The watch list: the market codes the user watches, in the user's order, each once. It is
// read from the configuration's `stocks`, written back through it at every change, and follows
// an edit of the file by hand. Entries that are no market code are neither listed nor dropped
// from the file; a code the file names twice is listed once. A list model, so that the quote
// table follows each row that comes or goes.
class WatchList final : public QAbstractListModel {
    Q_OBJECT

public:
    explicit WatchList(ConfigStore& config, QObject* parent = nullptr);

    const QStringList& codes() const { return _codes; }
    qsizetype size() const { return _codes.size(); }
    bool contains(const QString& code) const { return _rows.contains(code); }
    // The code's row; -1 when it is not listed.
    int row_of(const QString& code) const { return _rows.value(code, -1); }

    // Appends a code; false when it is listed already or no market code.
    bool add(const QString& code);
    // Puts a code back at `row`, or at the end when the list has become shorter; false when it
    // is listed already or no market code.
    bool insert(qsizetype row, const QString& code);
    // False when the code is not listed.
    bool remove(const QString& code);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

signals:
    // After every change of the list, whoever made it.
    void codes_changed(const QStringList& codes);
    // An edit of the file took these codes off the list.
    void dropped_by_edit(const QStringList& codes);

private:
    void _on_config_changed(Key key);
    // Writes the list to the configuration and asks for a save.
    void _store();
    void _index_rows();

    ConfigStore& _config;
    QStringList _codes;
    // Row by code: the table looks up a row for every floating window it binds.
    QHash<QString, int> _rows;
};
