# One entry of the layer table, "layer:lower lower ...", split into the
# layer's name (layer_var) and the list of layers below it (below_var).
macro(harlow_split_layer_entry entry layer_var below_var)
  string(REPLACE ":" ";" harlow_entry_parts "${entry}")
  list(GET harlow_entry_parts 0 ${layer_var})
  set(${below_var} "")
  list(LENGTH harlow_entry_parts harlow_entry_count)
  if(harlow_entry_count GREATER 1)
    list(GET harlow_entry_parts 1 ${below_var})
    separate_arguments(${below_var})
  endif()
endmacro()
