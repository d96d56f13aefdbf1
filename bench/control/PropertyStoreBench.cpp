// How long the control takes to come up with a full set of page parameters, and what one
// late-bound property access costs. Run: build/bench/property_store_bench
#include <benchmark/benchmark.h>

#include "control/PropertyTable.h"
#include "control/Sendora3.h"

namespace {

using namespace Sendora;

// Every property given as page text, as a page that sets them all would.
com::PropertyBag FullBag() {
  auto control = com::MakeObject<Sendora3>();
  com::PropertyBag saved;
  control->Save(saved);
  com::PropertyBag text;
  for (const auto& [name, value] : saved.Entries()) {
    com::Variant converted;
    value.ChangeType(com::VT_BSTR, converted);
    text.Write(name, converted);
  }
  return text;
}

void BM_CreateAndLoadAllParameters(benchmark::State& state) {
  const com::PropertyBag bag = FullBag();
  for (auto _ : state) {
    auto control = com::MakeObject<Sendora3>();
    control->Load(bag);
    benchmark::DoNotOptimize(control.Get());
  }
}
BENCHMARK(BM_CreateAndLoadAllParameters);

void BM_GetIDsOfNamesLastProperty(benchmark::State& state) {
  auto control = com::MakeObject<Sendora3>();
  const std::u16string_view names[] = {u"listkilobytestext"};
  com::DISPID ids[1];
  for (auto _ : state) {
    control->GetIDsOfNames(names, ids);
    benchmark::DoNotOptimize(ids[0]);
  }
}
BENCHMARK(BM_GetIDsOfNamesLastProperty);

void BM_InvokeGetColour(benchmark::State& state) {
  auto control = com::MakeObject<Sendora3>();
  for (auto _ : state) {
    com::Variant result;
    control->Invoke(1, com::DISPATCH_PROPERTYGET, {}, &result, nullptr);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_InvokeGetColour);

void BM_TypedIntegerRead(benchmark::State& state) {
  auto control = com::MakeObject<Sendora3>();
  const PropertyRecord& record = control->Properties();
  for (auto _ : state) {
    benchmark::DoNotOptimize(record.Integer(PropertyId::FilesPerOnePackageCount));
  }
}
BENCHMARK(BM_TypedIntegerRead);

}  // namespace

BENCHMARK_MAIN();
