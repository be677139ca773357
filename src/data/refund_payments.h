#pragma once

#include "tables.h"
#include "utils/json.h"

// The refund of a return, spread over the sale's own payments in proportion to what each paid,
// as the JSON array of refund entries the back office reads. The last payment absorbs every
// rounding difference; a payment whose share comes to nothing gets no entry. When the stored
// payments cannot be read, the whole refund goes to the sale's payment method in one entry.
// A refund total below 1 gives an empty array.
Json buildRefundPayments(const Sale &sale, qint64 refundTotal);
