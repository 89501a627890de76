BUILD_DIR ?= build
DEMO_DIR  := demo
JOBS      ?= $(shell nproc)
BIN       := $(abspath $(BUILD_DIR))/bin

.PHONY: all setup build run test test-sanitize bench clean

all: build

setup:
	@bash scripts/setup.sh

# Configuring needs the packages: it waits for the set-up also under make -j.
$(BUILD_DIR)/build.ninja: | setup
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORBENTA_STRICT=ON $(CMAKE_OPTIONS)

build: setup $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

$(DEMO_DIR)/ORBTData.mdb: | build
	$(BIN)/orbenta-createdb --demo $(DEMO_DIR)

# An empty DBPath finds the database in the current folder.
run: build $(DEMO_DIR)/ORBTData.mdb
	cd $(DEMO_DIR) && $(BIN)/orbenta

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Every test once more, built with AddressSanitizer and UndefinedBehaviorSanitizer in a build
# folder of its own.
test-sanitize:
	$(MAKE) test BUILD_DIR=build-asan CMAKE_OPTIONS=-DORBENTA_SANITIZE=ON

bench: build
	$(BIN)/orbenta-bench
	$(BIN)/orbenta-bench --engine postgres
	$(BIN)/orbenta-reportbench
	$(BIN)/orbenta-exportbench
	$(BIN)/orbenta-backupbench
	$(BIN)/orbenta-billingbench
	$(BIN)/orbenta-billingbench --engine postgres
	$(BIN)/orbenta-analysisbench
	$(BIN)/orbenta-analysisbench --engine postgres
	$(BIN)/orbenta-statementbench
	$(BIN)/orbenta-stopwatchbench
	$(BIN)/orbenta-timelinebench

clean:
	rm -rf $(BUILD_DIR)
