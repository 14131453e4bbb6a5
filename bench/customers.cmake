# Quote figures: the PDF of a 60-line quote, from the quote to its bytes.
if(ORVANEL_WITH_UI)
    add_executable(quote_pdf_bench ${CMAKE_CURRENT_LIST_DIR}/quote_pdf_bench.cpp)
    target_include_directories(quote_pdf_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
    target_link_libraries(quote_pdf_bench PRIVATE customers_quote_export benchmark::benchmark Qt6::Gui)
endif()
