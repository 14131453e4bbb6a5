# The agenda's derived values over a restaurant's whole reservations list.
add_executable(reservations_bench ${CMAKE_CURRENT_LIST_DIR}/reservations_bench.cpp)
target_link_libraries(reservations_bench PRIVATE reservations_application benchmark::benchmark Qt6::Core)
