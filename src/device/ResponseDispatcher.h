#pragma once
#include "link/ModbusRtu.h"
#include "model/DataBind.h"

#include <QObject>

class TGridModel;
class TIoPanelState;
class TRequestQueue;
class TScanList;
class IMainView;

// How a received frame was taken, for the link statistics.
enum class TReplySeen {
    Accepted,   // the reply to the request in flight
    Exception,  // the module refused the request in flight
    Unexpected, // a frame no request in flight waits for
};

// What the dispatcher needs of its owner besides the view.
class IDispatchHost {
public:
    virtual ~IDispatchHost() = default;
    virtual void WarnLog(const QString& text) = 0;
    // The pause after a read reply (GDelaySend ms, window messages processed).
    virtual void ReadPause() = 0;
    // Locale number of the label texts: 1033, 2052, or 0 for no current language.
    virtual int LabelLocale() const = 0;
    // The module refused the request in flight (exception reply); it is done with.
    virtual void Refused(const TDataBind& request) { Q_UNUSED(request); }
    // Every frame handed over outside a scan, as it was taken.
    virtual void ReplySeen(TReplySeen kind) { Q_UNUSED(kind); }
};

// How a reply relates to the request in flight.
enum class TReplyMatch {
    Answer,    // the reply to the head
    Exception, // the head's request was refused by the module
    Foreign,   // recognisably the reply to some other request
};

// ReceiveDataAndShow: completes the request in flight with its reply, decodes the
// data into the grid, the labels and the IO panel (or hands it to the report and
// logic displays), moves the progress bar and starts the next request. During a
// serial scan it lists the devices that answer instead.
class TResponseDispatcher {
public:
    TResponseDispatcher(TRequestQueue& queue, TGridModel& grid, TIoPanelState& io, TScanList& scan, IMainView& view,
                        IDispatchHost& host);

    void ReceiveDataAndShow(QObject* Sender, const TrModbusRtuRcv& AData);

    // A reply belongs to the request `head` when it comes from the address asked
    // (any address for a request to 0), carries the function code sent and, for a
    // read, the byte count of the count asked; a write echo repeats the request's
    // address and count or value. An exception reply with the function code sent is
    // the head's refusal.
    static TReplyMatch MatchReply(const TDataBind& head, const TrModbusRtuRcv& reply);
    // Exception replies taken for the head since the dispatcher was made.
    int ExceptionTotal() const { return FExceptionTotal; }

    // Percent of a full read for `model` with `pending` requests left, head included.
    static int Progress(int model, int pending);

private:
    void ScanReply(const TrModbusRtuRcv& AData);
    void Decode(const TDataBind& head, const QByteArray& data);

    TRequestQueue& FQueue;
    TGridModel& FGrid;
    TIoPanelState& FIo;
    TScanList& FScan;
    IMainView& FView;
    IDispatchHost& FHost;
    int FExceptionTotal = 0;
};
