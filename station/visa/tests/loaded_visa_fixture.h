// What the tests over the small VISA library (test_visa.cpp, TEST_VISA_LIBRARY) share: that
// library chosen as the system VISA of the run, a resource manager opened through it, and
// the log of the calls it got.
#pragma once

#include "ts_visa.h"
#include "visa_library.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

class LoadedVisaTest : public ::testing::Test {
protected:
    // Chooses the library after two candidates that must be passed over, opens rm through
    // it and forgets the calls that took.
    void Load(ViSession& rm)
    {
        SetVisaLibraryNames({"/nonexistent/libvisa.so", "libm.so.6", TEST_VISA_LIBRARY});
        error = {};
        ASSERT_EQ(TS_viOpenRM(&rm, error), 1) << error.statusDesc;
        library_ = dlopen(TEST_VISA_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(library_, nullptr);
        ClearLog();
    }

    void TearDown() override
    {
        if (library_ != nullptr) dlclose(library_);
    }

    std::string Log() const { return reinterpret_cast<const char* (*)()>(dlsym(library_, "TestVisaLog"))(); }
    void ClearLog() const { reinterpret_cast<void (*)()>(dlsym(library_, "TestVisaClearLog"))(); }

private:
    void* library_ = nullptr;
};
