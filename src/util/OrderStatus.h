#pragma once

// Where a queued order stands: a Modbus request of the device queue or an AT order of
// the search. Both queues step through the same states, so they share the type.
enum TOrderStatus { osUnExecuted, osFailure, osSuccess, osWaitResult, osRequestTimedOut };
