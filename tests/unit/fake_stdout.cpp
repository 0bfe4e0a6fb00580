#include "fake_stdout.h"

#include "platform/stdout.h"

std::string fake_output;
std::vector<std::size_t> fake_writes;
int fake_refusal = 0;
std::size_t fake_refused_bytes = 0;

void reset_fake_stdout()
{
    fake_output.clear();
    fake_writes.clear();
    fake_refusal = 0;
    fake_refused_bytes = 0;
}

std::size_t stdout_block_size(std::size_t /*largest*/)
{
    return fake_block_size;
}

int write_stdout(const char* data, std::size_t size)
{
    if (fake_refusal != 0) {
        fake_refused_bytes += size;
        return fake_refusal;
    }
    fake_output.append(data, size);
    fake_writes.push_back(size);
    return 0;
}

void end_after_failed_write(int error)
{
    throw fake_run_ended{error};
}
