#pragma once

#include "core/CountLimits.h"

#include <QString>

// The running job as one value: who counts, and the dates its counts belong to.
struct TJob {
    QString operatorId;
    QString operatorName;
    QString pickupDate;  // service date the counts take
    QString receiveDate; // receive date the counts take
    // Second copies of the two dates as the job start or the start-up left them; the hand entry takes these.
    QString jobPickupDate;
    QString jobReceiveDate;
    bool newTextFile = false; // the next count line starts the route's count file afresh
};

// The booth being counted as one value.
struct TBooth {
    QString boothId;
    QString boothType;
    QString location;
    QString routeName;    // as the last count took it from the main window
    QString routeOptName; // as the last count took it from the main window
    ovex::BoothCounts counts;
    QString notesBoothId; // the booth the keypad sent the note counts with
};
