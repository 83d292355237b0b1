#pragma once

#include <initializer_list>

namespace plat {
class DataSet;
} // namespace plat

namespace ovex {

// After an action whose transaction was rolled back, the datasets it wrote may hold rows the database never
// kept: each one drops its pending edit and reads its rows again. One that cannot be read again is left as it is,
// so the failure that rolled the action back is the one told.
void rereadAfterRollback(std::initializer_list<plat::DataSet*> dataSets);

} // namespace ovex
