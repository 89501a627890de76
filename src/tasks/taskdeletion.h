#pragma once

class Connection;
class Dataset;

// Deletes a task's row, the current one of the dataset (in browse state). Its time entries stay,
// and with them the project's effort total; a task with billed time is refused (BilledLock,
// checked again inside the write after the project's row is locked, as a billing locks it).
// The value of the project's time is worked out again in the same write: the task's entries now
// count at the project's or the client's rate. Throws DataError or BilledTimeError.
namespace TaskDeletion {

void deleteCurrent(Connection& connection, Dataset& tasks);

} // namespace TaskDeletion
