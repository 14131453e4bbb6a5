# The orders page: one rebuild of its content over the closed sessions of 30 days.
add_executable(workspace_bench ${CMAKE_CURRENT_LIST_DIR}/workspace_bench.cpp)
target_link_libraries(workspace_bench PRIVATE workspace_domain benchmark::benchmark Qt6::Core)
