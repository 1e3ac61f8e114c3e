#pragma once
#include "model/DataBind.h"

#include <QHash>
#include <QList>
#include <memory>
#include <vector>

class TGridModel;
class TGridRow;
struct TProcessValues;

// The register map of one product model: the row bindings (FBindQueue), the entries
// without a grid row (FDataDictionary, keyed by start address and enumerated in the
// order they were added), and the scan entries (FSearchQueue, one per address 1..253).
// Every request is a fresh copy of one of these; the map owns its entries for as
// long as it lives.
class TRegisterMap {
public:
    TRegisterMap() = default;
    TRegisterMap(const TRegisterMap&) = delete;
    TRegisterMap& operator=(const TRegisterMap&) = delete;

    // Builds the whole map of `model` for the channel flags in `g`, binding the rows
    // of `grid`. A model outside 11..19 gets an empty map.
    void BindRegisters(int model, const TProcessValues& g, TGridModel& grid);
    // Frees every entry and unbinds the rows of the grid last bound.
    void Clear();

    int Model() const { return FModel; }

    // FBindQueue, in the order the rows were bound.
    const std::vector<std::unique_ptr<TDataBind>>& BindQueue() const { return FBindQueue; }
    // FDataDictionary.
    const TDataBind* Entry(quint16 key) const;
    QList<const TDataBind*> DictionaryEntries() const;
    // FSearchQueue.
    const TDataBind* SearchEntry(int address) const;
    int SearchCount() const { return int(FSearchQueue.size()); }

    // Keys other parts look up, by model (ModelCatalog's TModelRegisters).
    static quint16 CommandKey(int model);
    static quint16 OutputKey(int model);
    static quint16 AddressKey(int model);

    static constexpr int FirstScanAddress = 1;
    static constexpr int LastScanAddress = 253;

private:
    void BindRow(const TGridRow* row, quint8 funCodeR, quint8 funCodeW, TDtaType type, quint16 len, quint16 start);
    void AddDataEntry(quint8 funCodeR, quint8 funCodeW, quint16 start, bool isRefresh, TDtaType type, quint16 len);
    void AddSearchEntries(quint8 funCodeR, quint16 start, quint16 len, TDtaType type);

    int FModel = 0;
    TGridModel* FGrid = nullptr;
    std::vector<std::unique_ptr<TDataBind>> FBindQueue;
    std::vector<std::unique_ptr<TDataBind>> FDictionary; // enumeration order
    QHash<quint16, TDataBind*> FDictionaryIndex;
    std::vector<std::unique_ptr<TDataBind>> FSearchQueue; // address 1 at index 0
};
